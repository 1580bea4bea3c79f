/*
 * Filters a stream's language tag down to real ISO 639 codes. ReadableLanguages splits the tag on
 * commas and lowers each entry. It keeps an entry only when IsLanguageCode finds it as a whole
 * word in the space-separated code list and it has not been kept yet. The kept codes are then
 * joined with "/".
 */
#include "LanguageCodes.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "VXMUtils.h"

namespace {

// ISO 639-1 and ISO 639-2 (bibliographic and terminology) codes, from
// Debian's iso-codes, without those that name no language (und, mis, mul,
// zxx, qaa-qtz). Each is followed by a space.
constexpr std::wstring_view kLanguageCodes =
    L"aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr cs "
    L"cu cv cy da de dv dz ee el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv ha "
    L"he hi ho hr ht hu hy hz ia id ie ig ii ik io is it iu ja jv ka kg ki kj kk kl km kn "
    L"ko kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms mt my na nb "
    L"nd ne ng nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc sd "
    L"se sg si sk sl sm sn so sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw "
    L"ty ug uk ur uz ve vi vo wa wo xh yi yo za zh zu "
    L"aar abk ace ach ada ady afa afh afr ain aka akk alb ale alg alt amh ang anp apa ara arc arg arm "
    L"arn arp art arw asm ast ath aus ava ave awa aym aze bad bai bak bal bam ban baq bas bat bej bel "
    L"bem ben ber bho bih bik bin bis bla bnt bod bos bra bre btk bua bug bul bur byn cad cai car cat "
    L"cau ceb cel ces cha chb che chg chi chk chm chn cho chp chr chu chv chy cmc cnr cop cor cos cpe "
    L"cpf cpp cre crh crp csb cus cym cze dak dan dar day del den deu dgr din div doi dra dsb dua dum "
    L"dut dyu dzo efi egy eka ell elx eng enm epo est eus ewe ewo fan fao fas fat fij fil fin fiu fon "
    L"fra fre frm fro frr frs fry ful fur gaa gay gba gem geo ger gez gil gla gle glg glv gmh goh gon "
    L"gor got grb grc gre grn gsw guj gwi hai hat hau haw heb her hil him hin hit hmn hmo hrv hsb hun "
    L"hup hye iba ibo ice ido iii ijo iku ile ilo ina inc ind ine inh ipk ira iro isl ita jav jbo jpn "
    L"jpr jrb kaa kab kac kal kam kan kar kas kat kau kaw kaz kbd kha khi khm kho kik kin kir kmb kok "
    L"kom kon kor kos kpe krc krl kro kru kua kum kur kut lad lah lam lao lat lav lez lim lin lit lol "
    L"loz ltz lua lub lug lui lun luo lus mac mad mag mah mai mak mal man mao map mar mas may mdf mdr "
    L"men mga mic min mkd mkh mlg mlt mnc mni mno moh mon mos mri msa mun mus mwl mwr mya myn myv nah "
    L"nai nap nau nav nbl nde ndo nds nep new nia nic niu nld nno nob nog non nor nqo nso nub nwc nya "
    L"nym nyn nyo nzi oci oji ori orm osa oss ota oto paa pag pal pam pan pap pau peo per phi phn pli "
    L"pol pon por pra pro pus que raj rap rar roa roh rom ron rum run rup rus sad sag sah sai sal sam "
    L"san sas sat scn sco sel sem sga sgn shn sid sin sio sit sla slk slo slv sma sme smi smj smn smo "
    L"sms sna snd snk sog som son sot spa sqi srd srn srp srr ssa ssw suk sun sus sux swa swe syc syr "
    L"tah tai tam tat tel tem ter tet tgk tgl tha tib tig tir tiv tkl tlh tli tmh tog ton tpi tsi tsn "
    L"tso tuk tum tup tur tut tvl twi tyv udm uga uig ukr umb urd uzb vai ven vie vol vot wak wal war "
    L"was wel wen wln wol xal xho yao yap yid yor ypk zap zbl zen zgh zha zho znd zul zun zza ";

bool IsLanguageCode(std::wstring_view code)
{
    // Only two or three lower-case ASCII letters can match, so an entry with digits, blanks or any
    // other bytes is rejected before any search.
    if (code.size() < 2 || code.size() > 3 || code.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz") != code.npos)
        return false;
    // find also hits a code inside a longer one ("ng" inside "eng"). A hit therefore counts only
    // with the list's start or a space before it and a space after it; otherwise the search
    // resumes one place further on. The list ends with a space, so the index after a hit is always
    // in range.
    for (size_t at = kLanguageCodes.find(code); at != code.npos; at = kLanguageCodes.find(code, at + 1))
        if ((at == 0 || kLanguageCodes[at - 1] == L' ') && kLanguageCodes[at + code.size()] == L' ') return true;
    return false;
}

}  // namespace

std::wstring ReadableLanguages(const std::wstring& tag)
{
    std::vector<std::wstring> codes, kept;
    SplitString(codes, L",", tag);
    std::wstring text;
    for (const std::wstring& code : codes) {
        const std::wstring lower = ToLowerW(code);
        // Tracing "ITA,ita,und,eng": "ita" is kept, the second "ita" is a duplicate, and "und" is
        // not in the list, which gives "ita/eng".
        if (!IsLanguageCode(lower) || std::find(kept.begin(), kept.end(), lower) != kept.end()) continue;
        // The separator goes before every code but the first, so a single code gets no "/" and a
        // tag with no valid code returns an empty string.
        text += (kept.empty() ? L"" : L"/") + lower;
        kept.push_back(lower);
    }
    return text;
}
