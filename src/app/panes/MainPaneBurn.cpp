// The burn pane's own side: the disc-size meter and the bit-rate fit, the
// checks before converting, the DVD-menu settings and the hand-over of the
// converted files to the burner.
#include "MainPaneUI.h"

#include "AppStartup.h"
#include "Burner.h"
#include "BurnTvSystem.h"
#include "IProfile.h"
#include "IVXMMedia.h"
#include "Log.h"
#include "MediaListUI.h"
#include "VXMGlobal.h"
#include "VXMSettings.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/paths.h"
#include "ui/UICustomControls.h"
#include "ui/UILanguage.h"
#include "ui/desktop/Desktop.h"

#if __has_include("ProfileSettingsPaneUI.h")
#include "ProfileSettingsPaneUI.h"
// Defined only when the profile settings header can be included; it gates the bit-rate refresh at
// the end of FitVideoBitrate.
#define VXM_BURN_HAVE_PROFILE_SETTINGS 1
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace {

// Log category for the burner hand-over in ShowBurner.
const char* const kCategory = "CMainPaneUI";
// Log category for the lines CheckBurn writes.
const char* const kCheckBurnCategory = "?CheckBurn@CMainPaneUI@@IAE_NXZ";
// Caption of every message box this file shows.
const wchar_t* const kCaption = L"Vexmora Professional";

// The three capacities are compared with m_projectedSize and shown divided by 1048576, so 0x480000
// reads as 4.500Gb and 0x880000 as 8.500Gb; a capacity below kSmallestDisc counts as unknown.
constexpr int kSingleLayer = 0x480000;  // KiB
constexpr int kDualLayer = 0x880000;
constexpr int kSmallestDisc = 0x240000;
// DoEvent tells the burn clock's ticks apart by this id, and every SetTimer and KillTimer in this
// file uses it.
constexpr UINT kBurnTimer = CMainPaneUI::kBurnClockTimer;
// Resolution of the disc-size bar: UpdateSizeMeter takes capacity >> 8 as one step, which gives
// 256 steps for a full disc.
constexpr int kMeterSteps = 256;

// The disc-size combo's entry for a capacity.
int SizeIndexOf(int capacity) { return capacity >= 0x680000 ? 1 : 0; }

// Looks a key up in the current language's dictionary.
std::wstring Dictionary(const std::wstring& key) { return CLanguageManager::GetInstance()->TranslateDictionary(key); }

// Reads base-10 digits and stops at the first other character, so "8x" gives 8 and text with no
// leading digits gives 0.
int TextToInt(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

// Folder of the menu templates; BurnTemplates and LoadBurnSettings both build their paths from it,
// so the paths can be compared.
std::wstring BurnTemplateFolder() { return CMainPaneUI::GetModuleDirectory() + L"data/template/"; }

// Lists the full paths of the regular .xml files in the template folder; if the folder can't be
// read, ec is set and the list comes back empty.
std::vector<std::wstring> BurnTemplates()
{
    std::vector<std::wstring> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(WideToUtf8(BurnTemplateFolder()), ec)) {
        if (entry.path().extension() == ".xml" && entry.is_regular_file(ec))
            out.push_back(WideFromPath(entry.path()));
    }
    // Sorting keeps the order fixed between calls, so m_templateIndex names the same file each
    // time the list is built again.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// ---- settings ---------------------------------------------------------------------------

void CMainPaneUI::LoadBurnSettings()
{
    // Starts from the struct's defaults, so settings from an earlier load don't carry over.
    m_menu = VXM_DVD_MENU_SETTINGS{};
    // basic.xml is only the first choice: ChangeTemplate(0, false) at the end replaces it with the
    // entry at m_templateIndex whenever the template list isn't empty.
    m_menu.templateFile = BurnTemplateFolder() + L"basic.xml";
    // The sample tune is optional: without it the menu is silent.
    const std::wstring tune = GetModuleDirectory() + L"data/sample/default.mp3";
    if (IsExistingFile(tune)) m_menu.backgroundAudio = tune;
    const std::vector<std::wstring> templates = BurnTemplates();
    const auto at = std::find(templates.begin(), templates.end(), m_menu.templateFile);
    // If basic.xml isn't listed, index 0 is used, so the first sorted template becomes the menu's
    // template.
    m_templateIndex = at == templates.end() ? 0 : static_cast<int>(at - templates.begin());

    if (CControlUI* audio = Find(L"ID_EDIT_CHANGE_BACK_AUDIO")) audio->SetText(m_menu.backgroundAudio);
    if (CControlUI* duration = Find(L"ID_EDIT_MUSIC_DURATION")) duration->SetText(std::to_wstring(m_menu.musicDuration));
    if (auto* menuBox = dynamic_cast<COptionUI*>(Find(L"ID_CHECK_ENABLE_DVD_MENU"))) menuBox->Selected(m_menu.menuEnabled, false);
    if (auto* fixed = dynamic_cast<COptionUI*>(Find(L"ID_RADIO_MUSIC_DURATION"))) fixed->Selected(!m_menu.durationFromAudio, false);
    if (CControlUI* title = Find(L"ID_EDIT_DVD_MENU_TITLE")) {
        // An empty title gets the translated default, and m_defaultMenuTitle records it so
        // TranslateBurnMenu can tell an unedited title from one the user typed.
        if (title->GetText().empty()) title->SetText(m_defaultMenuTitle = Dictionary(L"ID_STRING_BURN_MENU_TITLE"));
        m_menu.menuTitle = title->GetText();
    }
    // The burner's controls are kept in m_burner, which InitInitDUI receives by address; the clock
    // and the notify handler also reach these controls through m_burner.
    m_burner.menuNavigation = Find(L"ID_COMBO_BURN_MENU_NAVI");
    m_burner.recorder = Find(L"ID_COMBO_RECORDER");
    m_burner.writeSpeed = Find(L"ID_COMBO_WRITE_SPEED");
    m_burner.discType = Find(L"ID_COMBO_BURN_DVD_TYPE");
    m_burner.discLabel = Find(L"ID_EDIT_DISC_LABEL");
    m_burner.publisher = Find(L"ID_EDIT_PUBLISHER");
    m_burner.copyright = Find(L"ID_EDIT_COPYRIGHT");
    m_burner.burnSize = Find(L"ID_EDIT_BURNSIZE");
    m_burner.burnTime = Find(L"ID_EDIT_BURNTIME");
    m_burner.burnStatus = Find(L"ID_EDIT_BURNSTATUS");
    m_burner.progress = Find(L"ID_SLIDER_DISC_CAPACITY");
    if (auto* navigation = dynamic_cast<CComboUI*>(m_burner.menuNavigation))
        navigation->SelectItem(m_menu.menuNavigation, false, false);

    // Stops a clock left over from an earlier burn before the progress is reset.
    if (m_paintManager) m_paintManager->KillTimer(this, kBurnTimer);
    if (auto* progress = dynamic_cast<CProgressUI*>(m_burner.progress)) progress->SetValue(0);
    // Runs before InitBurner: if no size was detected, it sets the capacity to single layer and
    // fits the bit rates to it.
    UpdateSizeMeter();
    m_menu.reserved = 0;
    InitBurner(GetCurrentProfile());
    // Page -1 only re-applies visibility and enablement; it sends no usage action.
    ShowSettingsPage(-1);
    // Step 0 re-resolves the template file and its preview without moving the index.
    ChangeTemplate(0, false);
}

void CMainPaneUI::TranslateBurnMenu()
{
    // A title the user wrote stays as written.
    CControlUI* title = Find(L"ID_EDIT_DVD_MENU_TITLE");
    // An empty m_defaultMenuTitle means no default was ever filled in, so the title is left alone.
    if (title && !m_defaultMenuTitle.empty() && title->GetText() == m_defaultMenuTitle) {
        m_defaultMenuTitle = Dictionary(L"ID_STRING_BURN_MENU_TITLE");
        title->SetText(m_defaultMenuTitle);
        m_menu.menuTitle = m_defaultMenuTitle;
    }
    // Fetches the current template's preview again; step 0 neither moves the index nor sends a
    // usage action.
    ChangeTemplate(0, false);
}

void CMainPaneUI::InitBurner(IProfile* profile)
{
    // Does nothing on the plain convert pane.
    if (!m_burn) return;
    // The profile's TV system becomes InitDUI's two flags, NTSC and AVCHD; a null paint manager
    // passes a null owner window.
    const ETvSystem tv = TvSystemOf(profile);
    InitDUI(m_paintManager ? m_paintManager->GetPaintWindow() : nullptr, 0, &m_menu, &m_burner, 0, 0,
            CLanguageManager::GetInstance()->GetLangID().c_str(), 1, 0, tv == ETvSystem::Ntsc, tv == ETvSystem::Avchd);
}

// Copies the controls back into m_menu; a control that isn't found leaves its field as it was.
void CMainPaneUI::StoreMenuSettings()
{
    if (auto* navigation = dynamic_cast<CComboUI*>(m_burner.menuNavigation))
        if (navigation->GetCurSel() >= 0) m_menu.menuNavigation = navigation->GetCurSel();
    if (CControlUI* duration = Find(L"ID_EDIT_MUSIC_DURATION")) m_menu.musicDuration = TextToInt(duration->GetText());
    if (m_burner.writeSpeed) m_menu.writeSpeed = TextToInt(m_burner.writeSpeed->GetText());
    if (auto* fromAudio = dynamic_cast<COptionUI*>(Find(L"ID_RADIO_MUSIC_DURATION_ORIGIN")))
        m_menu.durationFromAudio = fromAudio->IsSelected();
    if (CControlUI* title = Find(L"ID_EDIT_DVD_MENU_TITLE")) m_menu.menuTitle = title->GetText();
    if (auto* menuBox = dynamic_cast<COptionUI*>(Find(L"ID_CHECK_ENABLE_DVD_MENU"))) m_menu.menuEnabled = menuBox->IsSelected();
    if (auto* imageBox = dynamic_cast<COptionUI*>(Find(L"ID_CHECK_CHANGE_BACK_IMAGE")))
        m_menu.useBackgroundImage = imageBox->IsSelected();
    if (CControlUI* audio = Find(L"ID_EDIT_CHANGE_BACK_AUDIO")) m_menu.backgroundAudio = audio->GetText();
    if (CControlUI* image = Find(L"ID_EDIT_CHANGE_BACK_IMAGE")) m_menu.backgroundImage = image->GetText();
}

// A page of -1 keeps the current pages and only refreshes which controls show and are enabled.
void CMainPaneUI::ShowSettingsPage(int page)
{
    // The usage action is sent only when the page really changes.
    if (page >= 0 && page != m_settingsPage) {
        m_settingsPage = page;
        SendUsageAction(32, (m_burn ? 140 : 120) + page);
    }
    // Pages 0-2: the profile settings' basic, audio and video sections.
    if (page >= 0 && page <= 2)
        if (auto* settings = dynamic_cast<CProfileSettingsPaneUI*>(m_profileSettings)) settings->ShowSection(page);
    // Remembers the burner sub-page, so a later call with -1 shows the same one.
    if (page == 3 || page == 4) m_burnerPage = page;
    if (!m_burn) return;
    // Page 3: the burner's options, 4 the disc's menu.
    const bool options = m_burnerPage == 3;
    if (CControlUI* c = Find(L"ID_CON_BURNER_OPTIONS")) c->SetVisible(options);
    if (CControlUI* c = Find(L"ID_CON_BURNER_DVD_MENU")) c->SetVisible(!options);
    if (auto* o = dynamic_cast<COptionUI*>(Find(L"ID_OPTION_CONFIG_BURNER_OPTIONS"))) o->Selected(options, false);
    if (auto* o = dynamic_cast<COptionUI*>(Find(L"ID_OPTION_BASIC_BURNER_SETTINGS"))) o->Selected(!options, false);

    auto* menuBox = dynamic_cast<COptionUI*>(Find(L"ID_CHECK_ENABLE_DVD_MENU"));
    auto* imageBox = dynamic_cast<COptionUI*>(Find(L"ID_CHECK_CHANGE_BACK_IMAGE"));
    // With no menu checkbox, the menu counts as on.
    const bool menu = !menuBox || menuBox->IsSelected();
    const bool image = menu && imageBox && imageBox->IsSelected();
    // Template controls are disabled for AVCHD profiles and whenever the menu is off.
    const bool templates = menu && TvSystemOf(GetCurrentProfile()) != ETvSystem::Avchd;
    for (const wchar_t* name : {L"ID_BTN_CHANGE_TEMPLATE", L"ID_BTN_LEFT_TEMPLATE", L"ID_BTN_RIGHT_TEMPLATE",
                                L"ID_BTN_CHANGE_TEMPLATE_IMG"})
        if (CControlUI* c = Find(name)) c->SetEnabled(templates);
    for (const wchar_t* name : {L"ID_EDIT_CHANGE_BACK_AUDIO", L"ID_BTN_MUSIC_BROWSE", L"ID_EDIT_MUSIC_DURATION",
                                L"ID_RADIO_MUSIC_DURATION", L"ID_RADIO_MUSIC_DURATION_ORIGIN", L"ID_CHECK_CHANGE_BACK_IMAGE",
                                L"ID_EDIT_DVD_MENU_TITLE", L"ID_COMBO_BURN_MENU_NAVI"})
        if (CControlUI* c = Find(name)) c->SetEnabled(menu);
    if (CControlUI* c = Find(L"ID_BTN_IMAGE_BROWSE")) c->SetEnabled(image);
    if (CControlUI* c = Find(L"ID_EDIT_CHANGE_BACK_IMAGE")) c->SetEnabled(image);
}

void CMainPaneUI::ChangeTemplate(int step, bool wrap)
{
    // The list is read from disk on each call, so templates added or removed while running are
    // picked up.
    const std::vector<std::wstring> templates = BurnTemplates();
    if (templates.empty()) return;
    const int count = static_cast<int>(templates.size());
    int index = m_templateIndex + step;
    // Wrapping moves in a ring: with 3 templates, index 3 becomes 0 and index -1 becomes ((-1 % 3)
    // + 3) % 3 = 2.
    if (wrap) index = ((index % count) + count) % count;
    // Without wrap, a step stops at either end; the clamp also pulls back an index that is too
    // large after templates were removed.
    index = std::clamp(index, 0, count - 1);
    // A step that doesn't move, such as Left on the first template, changes nothing and sends no
    // usage action; step 0 always refreshes.
    if (step != 0 && index == m_templateIndex) return;
    m_templateIndex = index;
    m_menu.templateFile = templates[static_cast<size_t>(index)];
    if (step != 0) SendUsageAction(35, index);
    const std::wstring preview = GetXMLImg(m_menu.templateFile.c_str());
    // The old preview file is deleted only when a different one replaces it, so a preview that is
    // reused stays on disk.
    if (preview != m_menuPreview) RemoveMenuPreview();
    m_menuPreview = preview;
    if (CControlUI* c = Find(L"ID_BTN_CHANGE_TEMPLATE_IMG")) c->SetBkImage(preview);
}

// The preview picture is the pane's own: it goes with the pane.
void CMainPaneUI::RemoveMenuPreview()
{
    // Nothing to delete when no preview was ever shown.
    if (m_menuPreview.empty()) return;
    std::error_code ec;
    // A failed delete is ignored, and the name is cleared anyway.
    std::filesystem::remove(PathFromWide(m_menuPreview), ec);
    m_menuPreview.clear();
}

void CMainPaneUI::BrowseMenuFile(bool audio)
{
    IFileChooser* chooser = Desktop().files;
    // With no file chooser there is nothing to browse.
    if (!chooser) return;
    CFileRequest request;
    request.owner = m_paintManager ? m_paintManager->GetPaintWindow() : nullptr;
    if (audio)
        request.filters = {{L"Audio Files (all types)", {L"*.mp3", L"*.wav", L"*.wma", L"*.m4a", L"*.ogg", L"*.aac", L"*.ac3", L"*.flac"}}};
    else
        request.filters = {{L"Image Files (all types)", {L"*.png", L"*.jpg", L"*.jpeg", L"*.bmp", L"*.gif"}}};
    const std::vector<std::wstring> chosen = chooser->OpenFiles(request);
    // A cancelled dialog returns nothing; only the first chosen file is used.
    if (chosen.empty() || chosen.front().empty()) return;
    if (CControlUI* edit = Find(audio ? L"ID_EDIT_CHANGE_BACK_AUDIO" : L"ID_EDIT_CHANGE_BACK_IMAGE"))
        edit->SetText(chosen.front());
    (audio ? m_menu.backgroundAudio : m_menu.backgroundImage) = chosen.front();
}

// ---- disc size --------------------------------------------------------------------------

void CMainPaneUI::SetDiscSize(int size)
{
    // A negative size becomes 0, and the detected capacity is set to the same value.
    m_discCapacity = std::max(size, 0);
    // The detected capacity decides whether the user may pick a size: with 0 (no disc found),
    // UpdateSizeMeter enables the size combo.
    m_detectedCapacity = m_discCapacity;
    UpdateSizeMeter();
}

void CMainPaneUI::ComputeProjectedSize()
{
    long long total = 0;
    for (int i = 0; m_mediaList && i < m_mediaList->GetCount(); ++i) {
        CMediaListItemUI* row = m_mediaList->GetMediaItem(i);
        IVXMMedia* media = row ? row->GetMedia() : nullptr;
        // Unchecked rows and rows without media add nothing.
        if (!media || !row->IsChecked()) continue;
        IProfile* profile = row->GetProfile();
        // A row with no profile of its own is sized with the pane's current profile.
        if (!profile) profile = GetCurrentProfile();
        // Masking keeps the estimate's low 32 bits as an unsigned value, so every term adds zero
        // or more.
        total += static_cast<long long>(media->EstimateOutputSize(profile) & 0xFFFFFFFFull);
    }
    // Clamped to INT_MAX so the sum fits the int member that is compared with the capacity.
    m_projectedSize = static_cast<int>(std::min<long long>(total, INT_MAX));
}

// Sets the rate on each row whose own profile has a nonzero flag, including unchecked rows, then
// re-sizes the list; it returns how many rows were changed.
int CMainPaneUI::SetRowsVideoBitrate(int kbps)
{
    int count = 0;
    const std::wstring rate = std::to_wstring(kbps);
    for (int i = 0; m_mediaList && i < m_mediaList->GetCount(); ++i) {
        CMediaListItemUI* row = m_mediaList->GetMediaItem(i);
        IProfile* profile = row ? row->GetProfile() : nullptr;
        if (!profile || profile->GetProfileFlag() == 0) continue;
        profile->SetVideoBitrate(rate);
        ++count;
    }
    ComputeProjectedSize();
    return count;
}

void CMainPaneUI::FitVideoBitrate()
{
    // With no burner or no known disc, the rates stay as they are and only the total is refreshed.
    if (!m_burn || m_discCapacity < kSmallestDisc) {
        ComputeProjectedSize();
        return;
    }
    // Aims at 90% of the disc, worked out in 64 bits: 4718592 KiB gives a limit of 4246732.
    const int limit = static_cast<int>(static_cast<long long>(m_discCapacity) * 9 / 10);
    // No adjustable row means nothing to fit, so the settings pane is not refreshed either.
    if (SetRowsVideoBitrate(8000) == 0) return;
    const int total8000 = m_projectedSize;
    // If every row fits at 8000, 8000 stays; if even 2000 is too big, the rows stay at 2000.
    if (total8000 > limit) {
        SetRowsVideoBitrate(2000);
        const int total2000 = m_projectedSize;
        if (total2000 < limit) {
            // Interpolates linearly between the two trials, with sizes scaled down by 1024 to keep
            // the product small and +1 to keep the divisor above 0. For example, a limit of
            // 4246732 with totals of 2000000 and 6000000 gives 2194 * 6000 / 3907 + 2000 = 5369.
            const long long rate = static_cast<long long>((limit - total2000) >> 10) * 6000 /
                                       (((total8000 - total2000) >> 10) + 1) +
                                   2000;
            SetRowsVideoBitrate(static_cast<int>(rate));
        }
    }
#ifdef VXM_BURN_HAVE_PROFILE_SETTINGS
    // Shows the fitted rate in the profile settings pane.
    if (auto* settings = dynamic_cast<CProfileSettingsPaneUI*>(m_profileSettings)) settings->RefreshVideoBitrate();
#endif
}

void CMainPaneUI::UpdateSizeMeter()
{
    if (!m_burn) return;
    if (auto* combo = dynamic_cast<CComboUI*>(Find(L"ID_COMBO_BURN_DVD_SIZE"))) {
        // Entry 0 is shown while the capacity is unknown.
        combo->SelectItem(m_discCapacity < kSmallestDisc ? 0 : SizeIndexOf(m_discCapacity), false, false);
        // Once a disc reports its own size, the user can't override it.
        combo->SetEnabled(m_detectedCapacity < kSmallestDisc);
    }
    // An unknown capacity is treated as single layer from here on, so m_discCapacity stays
    // nonzero.
    if (m_discCapacity < kSmallestDisc) m_discCapacity = kSingleLayer;
    // The fit runs before the text is drawn, so the label shows the fitted total.
    FitVideoBitrate();

    wchar_t text[64];
    if (m_discCapacity != 0)
        std::swprintf(text, 64, L"%2.3fGb/%2.3fGb", m_projectedSize / 1048576.0, m_discCapacity / 1048576.0);
    else
        std::swprintf(text, 64, L"%2.3fGb/--", m_projectedSize / 1048576.0);
    // For example, 2097152 of 4718592 reads "2.000Gb/4.500Gb".
    if (CControlUI* label = Find(L"ID_LABEL_DISC_SIZE")) label->SetText(text);
    if (auto* bar = dynamic_cast<CProgressUI*>(Find(L"ID_SLIDER_DISC_SIZE"))) {
        bar->SetMinValue(0);
        bar->SetMaxValue(kMeterSteps);
        const int step = m_discCapacity >> 8;
        // One step is capacity / 256 and the value is capped at 256: 2097152 / 18432 gives 113.
        bar->SetValue(step != 0 ? std::min(m_projectedSize / step, kMeterSteps) : 0);
    }
}

void CMainPaneUI::OnDiscSizeChosen()
{
    auto* combo = dynamic_cast<CComboUI*>(Find(L"ID_COMBO_BURN_DVD_SIZE"));
    // Picking the entry that already matches the capacity does nothing.
    if (!combo || combo->GetCurSel() < 0 || combo->GetCurSel() == SizeIndexOf(m_discCapacity)) return;
    // Entry 0 sets single layer and any other entry sets dual layer; the meter then fits the rates
    // again.
    m_discCapacity = combo->GetCurSel() == 0 ? kSingleLayer : kDualLayer;
    UpdateSizeMeter();
}

// ---- checks and burning -----------------------------------------------------------------

bool CMainPaneUI::CheckBurn()
{
    // The convert pane has nothing to check.
    if (!m_burn) return true;
    IMessageBox* box = Desktop().messageBox;
    HWND owner = m_paintManager ? m_paintManager->GetPaintWindow() : nullptr;
    // Without a message box, show returns 0, so the yes/no question below counts as No and stops
    // the burn.
    auto show = [&](const std::wstring& text, UINT type) { return box ? box->Show(owner, text, kCaption, type) : 0; };
    // No recorder: the burner's message is shown and the burn stops.
    if (!m_burner.devicePresent) {
        LogInfoW(kCheckBurnCategory, L"CheckBurn() device not exist, %ls", m_burner.message.c_str());
        show(m_burner.message, MB_OK);
        return false;
    }
    // The recorder is there but reported something: the user decides whether to go on.
    if (!m_burner.message.empty()) {
        std::wstring text = CLanguageManager::GetInstance()->FormatDictionary(L"207", m_burner.message.c_str());
        // Removes the '!' of each "!," pair; the search resumes at the same place because the text
        // there has moved up by one.
        for (size_t at = text.find(L"!,"); at != std::wstring::npos; at = text.find(L"!,", at)) text.erase(at, 1);
        if (show(text, MB_YESNO | MB_ICONERROR) != IDYES) return false;
    }
    // The projected total must fit the capacity that UpdateSizeMeter settled on.
    if (m_projectedSize > m_discCapacity) {
        const std::wstring text = Dictionary(L"205");
        LogInfoW(kCheckBurnCategory, L"CheckBurn() size not match, %ls, (%ld, %ld)", text.c_str(),
                 static_cast<long>(m_projectedSize), static_cast<long>(m_discCapacity));
        show(text, MB_ICONERROR);
        return false;
    }
    // One disc holds one TV system.
    std::vector<IProfile*> profiles;
    for (int i = 0; m_mediaList && i < m_mediaList->GetCount(); ++i) {
        CMediaListItemUI* row = m_mediaList->GetMediaItem(i);
        if (row && row->IsChecked()) profiles.push_back(row->GetProfile() ? row->GetProfile() : GetCurrentProfile());
    }
    // Only checked rows are compared, each with its own profile or the current one.
    if (!SameTvSystem(profiles)) {
        const std::wstring text = Dictionary(L"ID_STRING_BURN_MIXED_TV");
        LogInfoW(kCheckBurnCategory, L"%ls", text.c_str());
        show(text, MB_ICONERROR);
        return false;
    }
    return true;
}

void CMainPaneUI::ShowBurner()
{
    // Does nothing without a burner pane or a media list.
    if (!m_burn || !m_mediaList) return;
    IMessageBox* box = Desktop().messageBox;
    HWND owner = m_paintManager ? m_paintManager->GetPaintWindow() : nullptr;
    CVXMSettings* s = CVXMSettings::GetInstance();
    // Opens the current profile's subfolder of the output folder, when the setting asks for it.
    auto openOutputFolder = [&] {
        IProfile* profile = GetCurrentProfile();
        if (!s->OpenOutputFolderAfterConvertingFinished || !profile) return;
        if (IShell* shell = Desktop().shell) shell->Open(JoinPath(s->OutputFolder, profile->GetFolder()));
    };
    while (!m_burner.message.empty()) {
        // Retry reads m_burner.message again; any other answer, or no message box, gives up the
        // burn but still opens the output folder.
        if (!box || box->Show(owner, m_burner.message, kCaption, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) {
            openOutputFolder();
            return;
        }
    }

    // The converted rows that go on the disc, with their profiles.
    std::vector<VXM_BURN_FILE> files;
    std::vector<IProfile*> profiles;
    // In join mode only the first row, which holds the joined output, goes on the disc; an empty
    // list gives 0 rows.
    const int rows = m_mediaList->IsJoinMode() ? std::min(1, m_mediaList->GetCount()) : m_mediaList->GetCount();
    for (int i = 0; i < rows; ++i) {
        CMediaListItemUI* row = m_mediaList->GetMediaItem(i);
        IVXMMedia* media = row ? row->GetMedia() : nullptr;
        IProfileGroup* group = row ? GroupOfRow(row) : nullptr;
        // Rows whose group doesn't burn, or whose output file isn't on disk, are skipped.
        if (!media || !group || group->GetBurn() == 0 || !IsExistingFile(media->GetOutputPath())) continue;
        VXM_BURN_FILE file;
        file.path = media->GetOutputPath();
        // The clip length is in milliseconds, so 90500 gives 90.5 seconds.
        file.seconds = media->GetClipLength() / 1000.0;
        file.title = media->GetOutputName();
        // Falls back to the source's title when the output has no name.
        if (file.title.empty()) file.title = media->GetSourceTitle();
        files.push_back(std::move(file));
        profiles.push_back(row->GetProfile() ? row->GetProfile() : GetCurrentProfile());
    }
    if (files.empty()) return;
    if (!SameTvSystem(profiles)) {
        const std::wstring text = Dictionary(L"ID_STRING_BURN_MIXED_TV");
        LogInfoW(kCategory, L"%ls", text.c_str());
        if (box) box->Show(owner, text, kCaption, MB_ICONERROR);
        return;
    }
    // Every profile has the same TV system here, so the last one stands for all.
    const ETvSystem tv = TvSystemOf(profiles.back());
    float frameRate = 0;
    // Only AVCHD passes a frame rate, read from the profile's text, so "29.97" gives 29.97; text
    // that isn't a number gives 0.
    if (tv == ETvSystem::Avchd && profiles.back()) frameRate = static_cast<float>(std::wcstod(profiles.back()->GetFramerate().c_str(), nullptr));

    const std::wstring temp = JoinPath(GetAppDataFolder(), L"dvd_temp");
    std::error_code ec;
    // A failure to create the folder is ignored here.
    std::filesystem::create_directories(WideToUtf8(temp), ec);
    // The burner's intermediate files go however it returns (no tools, the
    // image dialog cancelled, a failed burn).
    struct CTempFolder {
        std::filesystem::path path;
        // Runs on every return after this point, so the burner's intermediate files never stay
        // behind.
        ~CTempFolder()
        {
            std::error_code removeError;
            std::filesystem::remove_all(path, removeError);
        }
    } tempFolder{PathFromWide(temp)};
    // m_menu must hold the controls' current values before ShowDUI receives it.
    StoreMenuSettings();
    m_burner.imageFolder = CVXMSettings::GetInstance()->OutputFolder;
    // Starts the clock and hides the size footer; the SetBurning(false) after ShowDUI undoes both.
    SetBurning(true);
    const int result = ShowDUI(owner, files.data(), &m_menu, temp.c_str(), 0,
                               CLanguageManager::GetInstance()->GetLangID().c_str(), 1, static_cast<int>(files.size()),
                               tv == ETvSystem::Ntsc, tv == ETvSystem::Avchd, frameRate);
    SetBurning(false);
    LogInfo(kCategory, "The burner ended with %d", result);
    // Only a result of 1 opens the output folder.
    if (result == 1) openOutputFolder();
}

void CMainPaneUI::SetBurning(bool busy)
{
    if (!m_burn) return;
    m_burning = busy;
    if (CControlUI* footer = Find(L"ID_LAYOUT_BURNER_FOOTER")) footer->SetVisible(busy);
    // The size footer comes back only when the pane is idle and has rows.
    if (CControlUI* size = Find(L"ID_LAYOUT_BURNER_SIZE_FOOTER"))
        size->SetVisible(!busy && m_mediaList && m_mediaList->GetCount() > 0);
    if (busy) {
        // The clock counts from here; the 100 ms timer repaints it, and the call below shows
        // 00:00:00 at once.
        m_burnStartTick = GetTickCount();
        if (m_paintManager) m_paintManager->SetTimer(this, kBurnTimer, 100);
        OnBurnTimer();
    } else {
        if (m_paintManager) m_paintManager->KillTimer(this, kBurnTimer);
        if (auto* progress = dynamic_cast<CProgressUI*>(m_burner.progress)) progress->SetValue(0);
    }
    // Refreshes the meter, and the Convert button is disabled while burning.
    UpdateSizeMeter();
    RefreshConvertButton();
}

void CMainPaneUI::OnBurnTimer()
{
    // Unsigned subtraction gives the right interval even if the tick count wraps; 3725 seconds
    // shows as 01:02:05.
    const DWORD elapsed = (GetTickCount() - m_burnStartTick) / 1000;
    wchar_t text[32];
    std::swprintf(text, 32, L"%02d:%02d:%02d", static_cast<int>(elapsed / 3600), static_cast<int>(elapsed / 60 % 60),
                  static_cast<int>(elapsed % 60));
    if (m_burner.burnTime) m_burner.burnTime->SetText(text);
}

void CMainPaneUI::DoEvent(TEventUI& event)
{
    // Only the burn clock's timer is handled here, and only on the burner pane; every other event
    // goes to the base layout.
    if (event.Type == UIEVENT_TIMER && event.wParam == kBurnTimer && m_burn) {
        OnBurnTimer();
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

// Returns true when the message was handled here.
bool CMainPaneUI::OnBurnNotify(TNotifyUI& msg)
{
    if (!m_burn || !msg.pSender) return false;
    // The end of a burn is recognised only when it comes from the burn-time control.
    if (msg.sType == L"burn_finished" && msg.pSender == m_burner.burnTime) {
        // The work ended (the burn window stays until it is closed): the clock stops at its time.
        if (m_paintManager) m_paintManager->KillTimer(this, kBurnTimer);
        OnBurnTimer();
        return true;
    }
    const std::wstring name = msg.pSender->GetName();
    if (msg.sType == L"itemselect") {
        if (name == L"ID_COMBO_BURN_DVD_SIZE") {
            OnDiscSizeChosen();
            return true;
        }
        if (name == L"ID_COMBO_BURN_MENU_NAVI") {
            StoreMenuSettings();
            return true;
        }
        return false;
    }
    // Ticking either checkbox re-enables the dependent controls and stores the new state.
    if (msg.sType == L"selectchanged" && (name == L"ID_CHECK_ENABLE_DVD_MENU" || name == L"ID_CHECK_CHANGE_BACK_IMAGE")) {
        ShowSettingsPage(-1);
        StoreMenuSettings();
        return true;
    }
    if (msg.sType != L"click") return false;
    // Left and Right stop at the ends of the list, while the change-template buttons wrap around.
    if (name == L"ID_BTN_LEFT_TEMPLATE") ChangeTemplate(-1, false);
    else if (name == L"ID_BTN_RIGHT_TEMPLATE") ChangeTemplate(1, false);
    else if (name == L"ID_BTN_CHANGE_TEMPLATE" || name == L"ID_BTN_CHANGE_TEMPLATE_IMG") ChangeTemplate(1, true);
    else if (name == L"ID_OPTION_CONFIG_BURNER_OPTIONS") ShowSettingsPage(3);
    else if (name == L"ID_OPTION_BASIC_BURNER_SETTINGS") ShowSettingsPage(4);
    else if (name == L"ID_BTN_MUSIC_BROWSE") BrowseMenuFile(true);
    else if (name == L"ID_BTN_IMAGE_BROWSE") BrowseMenuFile(false);
    else return false;
    return true;
}
