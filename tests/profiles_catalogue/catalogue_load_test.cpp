// Loading the shipped catalogue into the manager: nothing skipped, every
// profile reachable, encoders that exist, and what a damaged file leaves.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EngineLog.h"
#include "ProfileManager.h"
#include "VXMMediaExports.h"
#include "VXMUtils.h"
#include "XmlDocument.h"
#include "catalogue_support.h"
#include "support/test_media.h"
#include "vxmtranscode/libvxmmedia/tool/ffmpeg_legacy.h"

namespace {

using cataloguetest::Attr;
using cataloguetest::ShippedCataloguePath;

// Each wide log call adds one entry here. SetUp clears it, and so does the damaged-file test
// before each path. Tests count the entries to see what a load reported: none for a clean load,
// exactly one for a failed or repeated load.
std::vector<std::wstring> g_logLines;

// Narrow log calls are dropped, so only messages that go through the wide function are counted.
void LogA(const char*, const char*, ...) {}

// Only the first argument after the format is read, as a wide string, and the format itself is
// ignored. The checks below look for text inside that one argument.
void LogW(const char*, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    g_logLines.emplace_back(va_arg(args, const wchar_t*));
    va_end(args);
}

// Paths and names are widened through the program's own conversion, the same one the manager's
// callers use.
std::wstring W(const std::string& s)
{
    return AnsiToWide(s);
}

class CatalogueLoad : public ::testing::Test {
protected:
    // The log hooks are installed before the manager is built, so anything logged during
    // construction or loading is caught.
    void SetUp() override
    {
        g_logLines.clear();
        VXMMediaSetLogFunc(&LogA, &LogW);
        // Each test gets a fresh manager whose output folder is inside its own temp dir. Because
        // dir is declared before manager, the manager is destroyed before the folder is removed.
        manager = std::make_unique<CProfileManager>(W(dir.File("output")));
    }
    // Unhooking keeps the engine from calling the capture functions after the fixture is gone.
    void TearDown() override { VXMMediaSetLogFunc(nullptr, nullptr); }

    // Child counts of the three lists in the file.
    static std::size_t ListSize(const char* list)
    {
        // The shipped XML is parsed directly, so the counts do not depend on the manager. The
        // named list must exist, because the result of FindChildElement is dereferenced without a
        // check.
        CXmlDocument doc(ShippedCataloguePath(), XML_SOURCE_PATH);
        return doc.GetRoot()->FindChildElement(list)->GetChildCount();
    }

    // Walks category, then group, then profile, by index. A profile listed in several groups shows
    // up several times, so callers compare through a set.
    std::vector<IProfile*> ReachableProfiles() const
    {
        std::vector<IProfile*> out;
        for (int c = 0; c < manager->GetCategoryCount(); ++c) {
            IProfileCategory* category = manager->GetCategory(c);
            for (int g = 0; g < category->GetGroupCount(); ++g) {
                IProfileGroup* group = category->GetGroup(static_cast<unsigned>(g));
                for (int p = 0; p < group->GetProfileCount(); ++p)
                    out.push_back(group->GetProfile(static_cast<unsigned>(p)));
            }
        }
        return out;
    }

    vxmtest::CTempDir dir;
    std::unique_ptr<CProfileManager> manager;
};

// A clean load must skip no entry, and every profile it keeps must be complete and usable.
TEST_F(CatalogueLoad, ShippedCatalogueLoadsWithNothingSkipped)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    // An empty log means no entry was dropped with a message.
    EXPECT_TRUE(g_logLines.empty());
    // Each manager count must equal the raw child count of its XML list, so nothing was silently
    // dropped.
    EXPECT_EQ(static_cast<std::size_t>(manager->GetCategoryCount()), ListSize("categories"));
    EXPECT_EQ(static_cast<std::size_t>(manager->GetGroupCount()), ListSize("groups"));
    EXPECT_EQ(static_cast<std::size_t>(manager->GetProfileCount()), ListSize("profiles"));
    for (int i = 0; i < manager->GetProfileCount(); ++i) {
        auto* p = static_cast<COutputProfile*>(manager->GetProfile(i));
        // A profile code of -1 is rejected, as are profiles with no commands or no file extension.
        EXPECT_NE(p->m_nProfileCode, -1) << WideToUtf8(p->GetDesc());
        EXPECT_FALSE(p->m_lstCommands.empty()) << WideToUtf8(p->GetDesc());
        EXPECT_FALSE(p->GetFileExt().empty()) << WideToUtf8(p->GetDesc());
        // Defaults sit between the presets: a fresh profile is at normal quality.
        EXPECT_EQ(p->GetVideoQualityMode(), QUALITY_MODE_NORMAL) << WideToUtf8(p->GetDesc());
        EXPECT_EQ(p->GetAudioQualityMode(), QUALITY_MODE_NORMAL) << WideToUtf8(p->GetDesc());
        // Every limit rule must have its source item and each limited item resolved to pointers;
        // the rule test below dereferences them.
        for (const auto& rule : p->m_lstRules) {
            EXPECT_NE(rule.m_pSourceItem, nullptr) << WideToUtf8(p->GetDesc());
            for (const auto& limit : rule.m_lstLimits)
                EXPECT_NE(limit.m_pLimitedItem, nullptr) << WideToUtf8(p->GetDesc());
        }
    }
}

// Every profile must be reachable by browsing, and categories must be stored in id order with no
// gaps.
TEST_F(CatalogueLoad, EveryProfileIsReachableThroughCategoryAndGroup)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    const auto reachable = ReachableProfiles();
    const std::set<IProfile*> seen(reachable.begin(), reachable.end());
    for (int i = 0; i < manager->GetProfileCount(); ++i)
        EXPECT_TRUE(seen.count(manager->GetProfile(i))) << WideToUtf8(manager->GetProfile(i)->GetDesc());
    for (int c = 0; c < manager->GetCategoryCount(); ++c) {
        // The id must equal the index. This is what lets the next test pass an index from
        // FindCategoryIndexByName to FindCategoryById.
        EXPECT_EQ(manager->GetCategory(c)->GetId(), c);
        EXPECT_GT(manager->GetCategory(c)->GetGroupCount(), 0) << c;
    }
}

TEST_F(CatalogueLoad, AppleAndBurnCategoriesAreWhereTheProgramLooks)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    // The index found by name is used as an id, which is valid only because of the id-equals-index
    // rule above.
    IProfileCategory* apple = manager->FindCategoryById(manager->FindCategoryIndexByName(L"apple"));
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->GetName(), L"apple");
    EXPECT_GT(apple->GetGroupCount(), 0);

    // The same number, 13, is used both as the category id and as the code each of its groups must
    // contain.
    IProfileCategory* burn = manager->FindCategoryById(13);
    ASSERT_NE(burn, nullptr);
    ASSERT_GT(burn->GetGroupCount(), 0);
    for (int g = 0; g < burn->GetGroupCount(); ++g) {
        IProfileGroup* group = burn->GetGroup(static_cast<unsigned>(g));
        EXPECT_NE(group->GetBurn(), 0);
        EXPECT_EQ(group->ContainsCode(13), 1);
        for (int p = 0; p < group->GetProfileCount(); ++p) {
            const std::wstring tv = group->GetProfile(static_cast<unsigned>(p))->GetTvSystem();
            // Each profile in these groups must use one of exactly three TV-system strings;
            // anything else fails.
            EXPECT_TRUE(tv == L"PAL" || tv == L"NTSC" || tv == L"avchd");
        }
    }
    // The settings start at id 0 for all three.
    EXPECT_NE(manager->FindCategoryById(0), nullptr);
    EXPECT_NE(manager->FindGroupById(0), nullptr);
    EXPECT_NE(manager->FindProfileById(0), nullptr);
}

// --- encoders

// The encoder names the builders put on the command line for a value of the
// video or audio codec item, by output type (empty: stream copy or no encoder).
std::vector<std::string> VideoEncoders(const COutputProfile& p, int type, const std::string& v)
{
    // Returns the encoder names for one codec-item value. Several output types ignore the value
    // and always name the same encoder. For example, on MKV the value "x264 high" contains "x264"
    // and gives libx264, while "Original" gives nothing because the stream is copied.
    switch (type) {
    case PROFILE_OUTPUT_MPEG4:
    case PROFILE_OUTPUT_MOV:
        if (v == "x264") return {"libx264"};
        if (v == "x265") return {"libx265"};
        if (v == "xvid") return {"libxvid"};
        if (v == "mpeg4") return {"mpeg4"};
        return {};
    case PROFILE_OUTPUT_AVC_PSP:
    case PROFILE_OUTPUT_AVC_PS3: return {"libx264"};
    case PROFILE_OUTPUT_MPEG4_PSP: return {"mpeg4"};
    case PROFILE_OUTPUT_DVD: return {"mpeg2video"};
    // The encoder depends on the profile code, not the item value: only code 19 gets MPEG-1.
    case PROFILE_OUTPUT_MPEG: return {p.m_nProfileCode == 19 ? "mpeg1video" : "mpeg2video"};
    case PROFILE_OUTPUT_FLV:
    case PROFILE_OUTPUT_SWF: return {"flv"};
    case PROFILE_OUTPUT_WEBM: return {"libvpx"};
    case PROFILE_OUTPUT_OGV: return {"libtheora"};
    case PROFILE_OUTPUT_GIF: return {"gif"};
    case PROFILE_OUTPUT_3GP:
    // For these types the item value is used as the encoder name exactly as written.
    case PROFILE_OUTPUT_ASF: return {v};
    case PROFILE_OUTPUT_AVI:
    case PROFILE_OUTPUT_MKV:
        if (v == "Original") return {};
        if (v == "xvid") return {"libxvid"};
        if (v == "mpeg4") return {"mpeg4"};
        if (v == "mpeg2") return {"mpeg2video"};
        if (v == "mpeg1") return {"mpeg1video"};
        if (v.find("x264") != std::string::npos) return {"libx264"};
        if (v == "huffyuv") return {"ffvhuff"};
        return {v};
    default: return {};
    }
}

// The engine is checked before the output type. MAC always gives one PCM name, MPLAYER maps by
// type and falls back to the value, and everything else uses the FFmpeg mapping below.
std::vector<std::string> AudioEncoders(int engine, int type, const std::string& v)
{
    if (engine == PROFILE_ENGINE_MAC) return {"pcm_s16le"};  // the WAV step before the APE encoder
    if (engine == PROFILE_ENGINE_MPLAYER) {
        switch (type) {
        case PROFILE_OUTPUT_WMV:
        case PROFILE_OUTPUT_WMA: return {"wmav2"};
        case PROFILE_OUTPUT_AAC: return {"libfaac"};
        case PROFILE_OUTPUT_MP3: return {"libmp3lame"};
        case PROFILE_OUTPUT_WAV: return {"pcm_s16le"};
        case PROFILE_OUTPUT_OGG: return {"libvorbis"};
        case PROFILE_OUTPUT_DTS: return {"dca"};
        default: return {v};
        }
    }
    switch (type) {
    case PROFILE_OUTPUT_MPEG4:
    case PROFILE_OUTPUT_MOV:
        if (v == "aac") return {"libfaac"};
        if (v == "mp3") return {"libmp3lame"};
        if (v == "ac3") return {"ac3"};
        return {};
    case PROFILE_OUTPUT_AVC_PSP:
    case PROFILE_OUTPUT_MPEG4_PSP: return {"libfaac"};
    // Three spellings of AAC become one name; any other value passes through unchanged.
    case PROFILE_OUTPUT_AVC_PS3: return {v == "aac" || v == "faac" || v == "libfaac" ? "libfaac" : v};
    case PROFILE_OUTPUT_FLV:
    case PROFILE_OUTPUT_SWF: return {"libmp3lame"};
    case PROFILE_OUTPUT_3GP:
    case PROFILE_OUTPUT_WEBM:
    // The value gets a prefix, so for example "vorbis" becomes "libvorbis".
    case PROFILE_OUTPUT_OGV: return {"lib" + v};
    // GIF carries no audio, so it adds no name.
    case PROFILE_OUTPUT_GIF: return {};
    case PROFILE_OUTPUT_AVI:
    case PROFILE_OUTPUT_MKV:
        if (v == "Original") return {};
        if (v == "pcm") return {"pcm_s16le"};
        if (v == "mp3") return {"libmp3lame"};
        if (v == "aac" || v == "faac") return {"libfaac"};
        return {v};
    default: return {v};
    }
}

// Lists every value the user can pick for an item, in UTF-8 for comparison with the mapping
// tables.
std::vector<std::string> ItemValues(IProfileItem* item)
{
    std::vector<std::string> out;
    for (int i = 0; i < item->GetValueCount(); ++i)
        out.push_back(WideToUtf8(item->GetValueAt(static_cast<unsigned>(i))));
    return out;
}

// Each command run by one of the three engines must name at least one encoder, and libavcodec must
// know every name it gives.
TEST_F(CatalogueLoad, EveryEncoderChoiceExistsInTheLinkedFFmpeg)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    int checked = 0;
    for (int i = 0; i < manager->GetProfileCount(); ++i) {
        auto* p = static_cast<COutputProfile*>(manager->GetProfile(i));
        const std::string desc = WideToUtf8(p->GetDesc());
        for (const auto& command : p->m_lstCommands) {
            const int engine = command->m_nEngine, type = command->m_nOutputType;
            // Commands for other engines are skipped; none of their encoders is checked here.
            if (engine != PROFILE_ENGINE_FFMPEG && engine != PROFILE_ENGINE_MPLAYER && engine != PROFILE_ENGINE_MAC)
                continue;
            std::vector<std::string> names;
            // Video encoders are added only when the profile flag is set and the engine is FFmpeg.
            // GIF adds "gif" whatever the codec values are.
            if (p->GetProfileFlag() && engine == PROFILE_ENGINE_FFMPEG) {
                for (const std::string& v : ItemValues(p->GetVideoCodecItem()))
                    for (const std::string& n : VideoEncoders(*p, type, v))
                        names.push_back(n);
                if (type == PROFILE_OUTPUT_GIF)
                    names.push_back("gif");
            }
            if (p->GetProfileFlag() && engine == PROFILE_ENGINE_MPLAYER && type == PROFILE_OUTPUT_WMV)
                names.push_back("wmv2");
            // Audio names are collected for every remaining command, whatever its engine.
            for (const std::string& v : ItemValues(p->GetAudioCodecItem()))
                for (const std::string& n : AudioEncoders(engine, type, v))
                    names.push_back(n);
            // A command that gives no name at all fails, so a type missing from the tables is
            // caught.
            EXPECT_FALSE(names.empty()) << desc;
            for (const std::string& name : names) {
                // Names are passed through the same translation the command builders use before
                // libavcodec looks them up.
                const std::string encoder = translate_encoder_name(name);
                EXPECT_NE(avcodec_find_encoder_by_name(encoder.c_str()), nullptr) << desc << ": " << encoder;
                ++checked;
            }
        }
    }
    // This lower bound fails the test if the loops quietly check almost nothing.
    EXPECT_GT(checked, 150);
}

// --- the catalogue's own rules and presets at work

bool Contains(const std::vector<std::wstring>& list, const std::wstring& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// For each profile and each rule, the source item is set to the rule's trigger value. Then each
// limited item must still have values left, and its current value must be one of the allowed ones.
TEST_F(CatalogueLoad, EveryLimitRuleLeavesValuesTheUserCanChoose)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    int applied = 0;
    for (int i = 0; i < manager->GetProfileCount(); ++i) {
        // The clone takes the rule changes, so the manager's own profile keeps its defaults for
        // the later checks.
        auto original = static_cast<COutputProfile*>(manager->GetProfile(i))->Clone();
        auto* p = static_cast<COutputProfile*>(original.get());
        for (const _PROFILE_LIMIT_RULE& rule : p->m_lstRules) {
            // Setting the source item to the rule's depend value is what applies that rule's
            // limits.
            SetItemValue(p, rule.m_pSourceItem, rule.m_strDependValue);
            for (const _PROFILE_LIMIT& limit : rule.m_lstLimits) {
                _OUTPUT_AV_PARAMETER_ITEM* item = limit.m_pLimitedItem;
                ASSERT_NE(item, nullptr);
                EXPECT_GT(item->GetValueCount(), 0) << WideToUtf8(p->GetDesc());
                // The current value must lie in the limited list, so a limit never leaves a
                // selection the user could not make.
                EXPECT_TRUE(Contains(item->m_lstLimited, item->m_strValue))
                    << WideToUtf8(p->GetDesc()) << ": " << WideToUtf8(item->m_strName) << " "
                    << WideToUtf8(item->m_strValue);
                ++applied;
            }
            // Back to the default value: the limits are gone again.
            SetItemValue(p, rule.m_pSourceItem, rule.m_pSourceItem->m_strDefault);
        }
    }
    // At least three limits must actually have been checked, so an empty rule set cannot pass.
    EXPECT_GE(applied, 3);
}

// For every profile with a high preset, high must raise the video bitrate above normal, low must
// lower it, and normal must bring back the starting value exactly.
TEST_F(CatalogueLoad, QualityPresetsSwitchTheVideoBitrate)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    int withPresets = 0;
    for (int i = 0; i < manager->GetProfileCount(); ++i) {
        auto clone = manager->GetProfile(i)->Clone();
        auto* p = static_cast<COutputProfile*>(clone.get());
        // Profiles with no high bitrate have no presets and are skipped.
        if (p->m_strHighVideoBitrate.empty())
            continue;
        ++withPresets;
        const std::wstring normal = p->GetVideoBitrate();
        p->SetVideoQualityMode(QUALITY_MODE_HIGH);
        EXPECT_EQ(p->GetVideoBitrate(), p->m_strHighVideoBitrate) << WideToUtf8(p->GetDesc());
        // The bitrates are compared as numbers, because comparing them as strings would not order
        // them by size.
        EXPECT_GT(ProfileWToI(p->m_strHighVideoBitrate), ProfileWToI(normal)) << WideToUtf8(p->GetDesc());
        p->SetVideoQualityMode(QUALITY_MODE_LOW);
        EXPECT_LT(ProfileWToI(p->GetVideoBitrate()), ProfileWToI(normal)) << WideToUtf8(p->GetDesc());
        p->SetVideoQualityMode(QUALITY_MODE_NORMAL);
        EXPECT_EQ(p->GetVideoBitrate(), normal) << WideToUtf8(p->GetDesc());
    }
    // At least thirty profiles must have presets, so the loop cannot pass vacuously.
    EXPECT_GE(withPresets, 30);
}

// --- lookups

TEST_F(CatalogueLoad, LookupsByIdAndName)
{
    // Lookups by id and by name must return the stored objects; unknown or out-of-range keys must
    // fail as listed below.
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    for (int i = 0; i < manager->GetProfileCount(); ++i) {
        IProfile* p = manager->GetProfile(i);
        EXPECT_EQ(manager->FindProfileById(p->GetId()), p);
        // By name: the first profile of that name, found by its profile code.
        IProfile* byName = manager->FindProfileByName(p->GetName());
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->GetName(), p->GetName());
        EXPECT_EQ(manager->GetProfile(manager->FindProfileIndexByName(p->GetName())), byName);
    }
    for (int i = 0; i < manager->GetGroupCount(); ++i) {
        IProfileGroup* g = manager->GetGroup(i);
        EXPECT_EQ(manager->FindGroupById(g->GetId()), g);
        // For groups the pointers must match, which requires every group name to be unique.
        EXPECT_EQ(manager->FindGroupByName(g->GetName()), g);
    }
    IProfile* mp3 = manager->FindProfileByName(L"mp3_audio");
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->GetFileExt(), L"mp3");
    EXPECT_EQ(manager->FindProfileByName(L"MP3_AUDIO"), nullptr);  // no such code; every profile has one
    EXPECT_EQ(manager->FindProfileById(-5), nullptr);
    // An unknown profile name gives index 0, not -1, so the caller receives the first profile.
    EXPECT_EQ(manager->FindProfileIndexByName(L"no such profile"), 0);
    EXPECT_EQ(manager->GetProfile(-1), nullptr);
    EXPECT_EQ(manager->GetProfile(manager->GetProfileCount()), nullptr);
    EXPECT_EQ(manager->GetGroup(manager->GetGroupCount()), nullptr);
    EXPECT_EQ(manager->GetCategory(-1), nullptr);
    // Category lookup by name is case-sensitive, and on a miss it gives -1, unlike the profile
    // index lookup.
    EXPECT_EQ(manager->FindCategoryIndexByName(L"Apple"), -1);
    EXPECT_EQ(manager->FindGroupByName(L"no such group"), nullptr);
}

// After a load there is no current profile and the current group is the first one. Setting a value
// that is not held by the manager changes nothing, except null, which clears the profile. The test
// needs at least four groups.
TEST_F(CatalogueLoad, CurrentProfileAndGroup)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    EXPECT_EQ(manager->GetCurrentProfile(), nullptr);
    EXPECT_EQ(manager->GetCurrentGroup(), manager->GetGroup(0));

    IProfile* second = manager->GetProfile(1);
    manager->SetCurrentProfile(second);
    EXPECT_EQ(manager->GetCurrentProfile(), second);
    auto clone = second->Clone();  // not in the list
    // Profiles are matched by pointer, so a copy of a profile is ignored.
    manager->SetCurrentProfile(clone.get());
    EXPECT_EQ(manager->GetCurrentProfile(), second);
    manager->SetCurrentProfile(nullptr);
    EXPECT_EQ(manager->GetCurrentProfile(), nullptr);

    const std::wstring name = manager->GetGroup(3)->GetName();
    manager->SetCurrentGroupByName(name);
    EXPECT_EQ(manager->GetCurrentGroup(), manager->GetGroup(3));
    // An unknown group name leaves the current group as it was.
    manager->SetCurrentGroupByName(L"no such group");
    EXPECT_EQ(manager->GetCurrentGroup(), manager->GetGroup(3));
}

// Loading the same file twice must leave every count unchanged and keep every object already
// handed out valid. The second load must log exactly one line.
TEST_F(CatalogueLoad, SecondLoadAddsNothing)
{
    ASSERT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    const int profiles = manager->GetProfileCount(), groups = manager->GetGroupCount();
    const int categories = manager->GetCategoryCount();
    IProfile* first = manager->GetProfile(0);
    IProfileGroup* group = manager->GetCategory(0)->GetGroup(0);
    const int inGroup = group->GetProfileCount();

    EXPECT_TRUE(manager->LoadProfiles(W(ShippedCataloguePath())));
    EXPECT_EQ(manager->GetProfileCount(), profiles);
    EXPECT_EQ(manager->GetGroupCount(), groups);
    EXPECT_EQ(manager->GetCategoryCount(), categories);
    EXPECT_EQ(group->GetProfileCount(), inGroup);
    EXPECT_EQ(manager->GetProfile(0), first);  // objects handed out stay valid
    EXPECT_EQ(g_logLines.size(), 1u);
}

// --- damaged catalogues

TEST_F(CatalogueLoad, MissingOrBrokenFileGivesALogLineAndAnEmptyManager)
{
    // Four inputs must fail: a missing file, truncated XML, a file whose lists are empty (its
    // profile list is spelt Profiles), and a folder. Each must leave an empty manager with no
    // current group and exactly one log line naming the path.
    const std::string broken = dir.File("broken.xml");
    ASSERT_TRUE(cataloguetest::WriteFile(broken, "<?xml version=\"1.0\"?>\n<catalogue><categories>"));
    const std::string noProfiles = dir.File("no_profiles.xml");
    ASSERT_TRUE(cataloguetest::WriteFile(
        noProfiles, "<?xml version=\"1.0\"?>\n<c><categories/><groups/><Profiles/></c>"));
    for (const std::string& path : {dir.File("missing.xml"), broken, noProfiles, dir.Path()}) {
        g_logLines.clear();
        // A fresh manager for each path, so one failure cannot affect the next check.
        CProfileManager m(W(dir.File("out2")));
        EXPECT_FALSE(m.LoadProfiles(W(path))) << path;
        EXPECT_EQ(m.GetProfileCount(), 0);
        EXPECT_EQ(m.GetGroupCount(), 0);
        EXPECT_EQ(m.GetCategoryCount(), 0);
        EXPECT_EQ(m.GetCurrentGroup(), nullptr);
        ASSERT_EQ(g_logLines.size(), 1u) << path;
        EXPECT_NE(g_logLines[0].find(L"Bad profile file"), std::wstring::npos);
        EXPECT_NE(g_logLines[0].find(W(path)), std::wstring::npos);
        // A good file loads afterwards.
        EXPECT_TRUE(m.LoadProfiles(W(ShippedCataloguePath())));
        EXPECT_GE(m.GetProfileCount(), 60);
    }
}

// The shipped file with one thing removed from the first entry of a list.
struct Removal {
    const char* list;
    const char* attribute;  // null: remove the list itself
    bool loads;
};

// Uses the CatalogueLoad fixture, so SetUp and its log capture apply to each case as well.
class CatalogueWithoutRequired : public CatalogueLoad, public ::testing::WithParamInterface<Removal> {};

TEST_P(CatalogueWithoutRequired, LoadsWhatRemains)
{
    const Removal r = GetParam();
    // The child counts are read before the edit, so the expected counts below are derived from the
    // unedited file.
    CXmlDocument doc(ShippedCataloguePath(), XML_SOURCE_PATH);
    CXmlElement* root = doc.GetRoot();
    const std::size_t categories = root->FindChildElement("categories")->GetChildCount();
    const std::size_t groups = root->FindChildElement("groups")->GetChildCount();
    const std::size_t profiles = root->FindChildElement("profiles")->GetChildCount();
    CXmlElement* list = root->FindChildElement(r.list);
    std::string removedName;
    if (r.attribute) {
        CXmlElement* first = list->GetChild(0);
        // The name is saved before the attribute is removed, so later lookups can check that the
        // dropped entry cannot be found.
        removedName = Attr(first, "name");
        ASSERT_TRUE(first->RemoveVariable(static_cast<std::size_t>(first->FindVariable(r.attribute))));
    } else {
        ASSERT_TRUE(root->RemoveChild(static_cast<std::size_t>(root->FindChild(r.list))));
    }
    const std::string path = dir.File("catalogue.xml");
    // The edited XML is written into the test's temp dir and loaded from there.
    ASSERT_TRUE(doc.SaveToFile(path));

    EXPECT_EQ(manager->LoadProfiles(W(path)), r.loads);
    // When a whole list is missing, the load fails and nothing at all is kept.
    if (!r.loads) {
        EXPECT_EQ(manager->GetProfileCount() + manager->GetGroupCount() + manager->GetCategoryCount(), 0);
        return;
    }
    const std::string which = r.list;
    // The comparison result subtracts one from the edited list only. For example, removing a
    // category's id gives categories minus one, while groups and profiles stay the same, so only
    // the damaged entry is dropped.
    EXPECT_EQ(static_cast<std::size_t>(manager->GetCategoryCount()), categories - (which == "categories"));
    EXPECT_EQ(static_cast<std::size_t>(manager->GetGroupCount()), groups - (which == "groups"));
    EXPECT_EQ(static_cast<std::size_t>(manager->GetProfileCount()), profiles - (which == "profiles"));
    // r.attribute is never null on this path, because only the attribute cases load; the three
    // list removals returned above.
    if (which == "groups" && std::string(r.attribute) != "name") {
        EXPECT_EQ(manager->FindGroupByName(W(removedName)), nullptr);
    }
    if (which == "categories" && std::string(r.attribute) != "name") {
        EXPECT_EQ(manager->FindCategoryIndexByName(W(removedName)), -1);
    }
    // The profiles that remain are still complete.
    for (int i = 0; i < manager->GetProfileCount(); ++i)
        EXPECT_FALSE(static_cast<COutputProfile*>(manager->GetProfile(i))->m_lstCommands.empty());
}

// Ten cases: the three whole-list removals must fail, and the seven single-attribute removals must
// load with one entry fewer.
INSTANTIATE_TEST_SUITE_P(EachInTurn, CatalogueWithoutRequired,
                         ::testing::Values(Removal{"categories", nullptr, false},
                                           Removal{"groups", nullptr, false},
                                           Removal{"profiles", nullptr, false},
                                           Removal{"categories", "name", true},
                                           Removal{"categories", "desc", true},
                                           Removal{"categories", "id", true},
                                           Removal{"groups", "name", true},
                                           Removal{"groups", "desc", true},
                                           Removal{"groups", "id", true},
                                           Removal{"profiles", "name", true}));

}  // namespace
