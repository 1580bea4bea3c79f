/*
 * Shows the update dialog, either with an offer already known or after checking the server first.
 * In check mode InitWindow shows a short waiting layout and starts a CMessageThread running
 * CheckVersion, which downloads version.ini, reads the offered version and notes, and posts one of
 * three messages back. HandleCustomMessage then shows the offer at the height the dialog had
 * before it shrank, or a short answer sized by FitToRows. The version travels packed into WPARAM,
 * and the notes as a new[] buffer that the receiver owns only when the post succeeds. Each run
 * function returns 1 when the user chose to install and 2 otherwise.
 */
#include "DlgSoftwareUpdate.h"

#include "IniFile.h"
#include "Log.h"
#include "ModuleUpdate.h"
#include "SimpleHtmlCtrl.h"
#include "VXMGlobal.h"
#include "VXMSettings.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "ui/UILanguage.h"
#include "ui/desktop/Desktop.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr UINT kTextChecking = 160;
constexpr UINT kTextAvailable = 161;
constexpr UINT kTextOffer = 162;
constexpr UINT kTextUpToDate = 163;
constexpr UINT kTextNewest = 164;
constexpr UINT kTextClose = 165;
constexpr UINT kTextFailed = 166;
// Client height of the dialog while the check runs.
constexpr int kCheckingHeight = 120;
constexpr int kBottomMargin = 12;  // below the last row of an answer
// Notes longer than 1023 characters are cut to that length.
constexpr size_t kNotesLength = 1024;  // with the terminator
// The offer's buttons and their row, hidden while there is no offer.
constexpr const wchar_t* kOfferButtons[] = {L"IDC_LAYOUT_OFFER_BUTTONS", L"IDC_BTN_INSTALL_UPDATE", L"IDC_BTN_SKIP_VERSION",
                                            L"IDC_BTN_REMIND_LATER"};

// Fetches the version file and posts what it says to `target`. Runs on its
// own thread with copies of everything it needs.
void CheckVersion(HWND target, CProgramVersion running, CHttpGetOptions options, CEvent& stop)
{
    // `stop` belongs to the thread that runs this, and `target` may have closed by the time a post
    // is made.
    LogInfo("CheckVersionThread", "Checking upgrade version...");
    // The file is downloaded to the app-data folder and read back with the INI readers.
    const std::wstring path = JoinPath(GetAppDataFolder(), L"version.ini");
    LogInfoW("CheckVersionThread", L"Downloading INI file %s...", path.c_str());
    if (!CCheckUpdateDlg::GetFile(nullptr, &stop, GetUpdateServer() + L"/version.ini", path, options)) {
        // A failed download posts only the failure; no version is read.
        PostMessage(target, WM_VXM_UPDATE_DIALOG_FAILED, 0, 0);
        LogInfo("CheckVersionThread", "Check new version failed.");
        return;
    }
    CProgramVersion offer;
    // A missing key reads as 0.
    offer.major = ReadIniInt(path, L"General", L"major_version", 0);
    offer.minor = ReadIniInt(path, L"General", L"minor_version", 0);
    offer.build = ReadIniInt(path, L"General", L"build", 0);
    const std::wstring notes = ReadIniValue(path, L"General", L"whatsnew").value_or(std::wstring());
    const WPARAM word = MakeVersionWord(offer);
    // An offer equal to or older than the running version posts NONE, still carrying the packed
    // word.
    if (!IsNewerVersion(offer, running)) {
        PostMessage(target, WM_VXM_UPDATE_DIALOG_NONE, word, 0);
        LogInfo("CheckVersionThread", "No new version available: %d.%d.%d", offer.major, offer.minor, offer.build);
        return;
    }
    std::unique_ptr<wchar_t[]> text;
    // Empty notes leave lParam null; the receiver then keeps the notes it had.
    if (!notes.empty()) {
        text = std::make_unique<wchar_t[]>(kNotesLength);
        // For notes of 1500 characters, length is 1023 and the terminator goes in the last slot.
        const size_t length = std::min(notes.size(), kNotesLength - 1);
        std::wmemcpy(text.get(), notes.c_str(), length);
        text[length] = L'\0';
    }
    // A post that fails (the dialog has gone) leaves the notes to be freed here.
    if (PostMessageOwned(target, WM_VXM_UPDATE_DIALOG_AVAILABLE, word, text.get(), [](void* p) { delete[] static_cast<wchar_t*>(p); }))
        text.release();
    LogInfoW("CheckVersionThread", L"New version available: %d.%d.%d", offer.major, offer.minor, offer.build);
}

}  // namespace

WPARAM MakeVersionWord(const CProgramVersion& v)
{
    // Major and minor keep 8 bits and build 16; 2.5.300 packs to 2 + (5 << 8) + (300 << 16) =
    // 19662082, and a major of 256 comes out as 0.
    return static_cast<WPARAM>((static_cast<unsigned>(v.major) & 0xFF) | ((static_cast<unsigned>(v.minor) & 0xFF) << 8) |
                               ((static_cast<unsigned>(v.build) & 0xFFFF) << 16));
}

CProgramVersion VersionOfWord(WPARAM word)
{
    CProgramVersion v;
    v.major = static_cast<int>(word & 0xFF);
    v.minor = static_cast<int>((word >> 8) & 0xFF);
    // The mask keeps build to bits 16–31 when WPARAM is 64 bits wide.
    v.build = static_cast<int>((word & 0xFFFFFFFF) >> 16);
    return v;
}

bool IsNewerVersion(const CProgramVersion& offerAsRead, const CProgramVersion& runningAsRead)
{
    // Compared as the version word carries them (8, 8 and 16 bits), so that
    // what is called newer is what the dialog then shows.
    const CProgramVersion offer = VersionOfWord(MakeVersionWord(offerAsRead));
    const CProgramVersion running = VersionOfWord(MakeVersionWord(runningAsRead));
    // Compared part by part: an offer of 1.2.0 beats a running 1.1.900 on minor, and equal
    // versions are not newer.
    if (offer.major != running.major) return offer.major > running.major;
    if (offer.minor != running.minor) return offer.minor > running.minor;
    return offer.build > running.build;
}

CProgramVersion RunningProgramVersion()
{
    CProgramVersion v;
    GetFileVersion(v.major, v.minor, v.build);
    return v;
}

CDlgSoftwareUpdate::CDlgSoftwareUpdate(const CProgramVersion& running, const CProgramVersion& offered)
    : WindowImplBase(L"VXMSoftwareUpdateDlg", L"dlg_software_update.xml"), m_running(running), m_offered(offered)
{
}

// The check thread's owner is destroyed before the rest of the dialog.
CDlgSoftwareUpdate::~CDlgSoftwareUpdate() { m_checker.reset(); }

CControlUI* CDlgSoftwareUpdate::CreateControl(const std::wstring& className)
{
    // Only the skin's SimpleHtml class is made here; null for any other name.
    if (className == L"SimpleHtml") return new CSimpleHtmlCtrl();
    return nullptr;
}

void CDlgSoftwareUpdate::SetCheckFirst(bool checkFirst, const CHttpGetOptions& options)
{
    // Read by InitWindow, so it must come before Create, as RunUpdateCheckDialog calls it.
    m_checkFirst = checkFirst;
    m_options = options;
}

bool CDlgSoftwareUpdate::IsOpenableLink(const std::wstring& address)
{
    const std::wstring lower = ToLowerW(address);
    for (const wchar_t* scheme : {L"http://", L"https://", L"mailto:"})
        if (lower.rfind(scheme, 0) == 0 && lower.size() > std::wcslen(scheme)) return true;
    return false;
}

void CDlgSoftwareUpdate::SetLabel(const wchar_t* name, const std::wstring& text, bool show)
{
    // A control the skin lacks is skipped silently.
    if (CControlUI* label = m_PaintManager.FindControl(name)) {
        label->SetText(text);
        label->SetVisible(show);
    }
}

void CDlgSoftwareUpdate::InitWindow()
{
    CLanguageManager::GetInstance()->Translate(this);
    // Null when the skin has no such control or it is of another class; every later use checks
    // this.
    m_notesCtrl = dynamic_cast<CSimpleHtmlCtrl*>(m_PaintManager.FindControl(L"IDC_RICHEDIT_NOTES"));
    if (m_notesCtrl) {
        m_notesCtrl->InitControl();
        // The handler captures nothing and only needs the static IsOpenableLink.
        m_notesCtrl->OnLinkClicked = [](const std::wstring& address) {
            if (!IsOpenableLink(address)) {
                LogInfoW("CDlgSoftwareUpdate", L"A release-note link was not opened: %s", address.c_str());
                return;
            }
            if (IShell* shell = Desktop().shell) shell->Open(address);
        };
    }
    if (!m_checkFirst) {
        // The offer is known, so no check runs.
        ShowOffer();
        return;
    }
    ShowChecking();
    // The thread gets copies of the handle, version and options, and never touches the dialog
    // object itself.
    HWND self = GetHWND();
    const CProgramVersion running = m_running;
    const CHttpGetOptions options = m_options;
    m_checker = std::make_unique<CMessageThread>();
    m_checker->Start([self, running, options](CMessageThread& thread) { CheckVersion(self, running, options, thread.StopEvent()); },
                     [self](const std::string& what) {
                         LogError("CheckVersionThread", "Check new version failed: %s", what.c_str());
                         ::PostMessage(self, WM_VXM_UPDATE_DIALOG_FAILED, 0, 0);
                     });
}

void CDlgSoftwareUpdate::ShowChecking()
{
    CLanguageManager* lang = CLanguageManager::GetInstance();
    if (m_notesCtrl) m_notesCtrl->SetVisible(false);
    if (CControlUI* notes = m_PaintManager.FindControl(L"IDC_LABEL_NOTES")) notes->SetVisible(false);
    SetLabel(L"IDC_LABEL_DETAIL", std::wstring(), false);
    SetLabel(L"IDC_LABEL_HEADLINE", lang->FormatString(kTextChecking, VXM_PRODUCT_NAME));
    for (const wchar_t* name : kOfferButtons)
        if (CControlUI* c = m_PaintManager.FindControl(name)) c->SetVisible(false);
    const SIZE size = m_PaintManager.GetClientSize();
    // The full height is taken only once, before the first shrink, and restored when an offer
    // arrives.
    if (m_fullHeight == 0) m_fullHeight = size.cy;
    ResizeClient(size.cx, kCheckingHeight);
}

void CDlgSoftwareUpdate::ShowOffer()
{
    CLanguageManager* lang = CLanguageManager::GetInstance();
    if (m_notesCtrl) m_notesCtrl->SetVisible(true);
    if (CControlUI* notes = m_PaintManager.FindControl(L"IDC_LABEL_NOTES")) notes->SetVisible(true);
    for (const wchar_t* name : kOfferButtons)
        if (CControlUI* c = m_PaintManager.FindControl(name)) c->SetVisible(true);
    // In the offer the cancel row gives way to the offer buttons.
    for (const wchar_t* name : {L"IDC_LAYOUT_CANCEL", L"IDCANCEL"})
        if (CControlUI* cancel = m_PaintManager.FindControl(name)) cancel->SetVisible(false);
    SetLabel(L"IDC_LABEL_HEADLINE", lang->FormatString(kTextAvailable, VXM_PRODUCT_NAME));
    SetLabel(L"IDC_LABEL_DETAIL", lang->FormatString(kTextOffer, VXM_PRODUCT_NAME, m_offered.major, m_offered.minor,
                                                     m_offered.build, m_running.major, m_running.minor, m_running.build));
    // The notes come from SetNotes or from the AVAILABLE message.
    if (m_notesCtrl) m_notesCtrl->SetHtml(m_notes);
}

void CDlgSoftwareUpdate::FitToRows()
{
    // The rows in view one below the other, the button under the message,
    // each as high as the skin makes it.
    auto* rows = dynamic_cast<CContainerUI*>(m_PaintManager.GetRoot());
    // A root that is no container leaves the size as it is.
    if (!rows) return;
    int height = kBottomMargin;
    // Adds each visible row's fixed height and its top and bottom padding to the margin; rows of
    // 40 and 30 with 5 above and below each give 12 + 50 + 40 = 102.
    for (int i = 0; i < rows->GetCount(); ++i) {
        const CControlUI* row = rows->GetItemAt(i);
        if (!row->IsVisible()) continue;
        const RECT padding = row->GetPadding();
        height += row->GetFixedHeight() + padding.top + padding.bottom;
    }
    ResizeClient(m_PaintManager.GetClientSize().cx, height);
}

void CDlgSoftwareUpdate::OnClick(TNotifyUI& msg)
{
    if (!msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"IDC_BTN_INSTALL_UPDATE") {
        // Install opens the download address and closes with 1, which the run functions pass on.
        if (IShell* shell = Desktop().shell) shell->Open(GetInstallerDownloadURL());
        Close(1);
    } else if (name == L"IDC_BTN_SKIP_VERSION") {
        CVXMSettings* settings = CVXMSettings::GetInstance();
        // The skipped version is stored as text, for example "2.5.300".
        settings->UpdateSkipVersion = FormatW(L"%d.%d.%d", m_offered.major, m_offered.minor, m_offered.build);
        settings->Save();
        Close(2);
    } else if (name == L"IDCANCEL" || name == L"IDC_BTN_REMIND_LATER" || name == L"IDC_BUTTON_CLOSE_WINDOW") {
        // Clicks on any other control are ignored.
        Close(2);
    }
}

LRESULT CDlgSoftwareUpdate::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    CLanguageManager* lang = CLanguageManager::GetInstance();
    switch (uMsg) {
    case WM_VXM_UPDATE_DIALOG_AVAILABLE: {
        // Takes the new[] buffer the checker posted and frees it at the end of this case; null
        // when there were no notes.
        std::unique_ptr<wchar_t[]> notes(reinterpret_cast<wchar_t*>(lParam));  // ours now
        if (notes) m_notes = notes.get();
        m_offered = VersionOfWord(wParam);
        ShowOffer();
        // m_fullHeight is still 0 when ShowChecking never ran, and then the size is left alone.
        if (m_fullHeight > 0) ResizeClient(m_PaintManager.GetClientSize().cx, m_fullHeight);
        break;
    }
    case WM_VXM_UPDATE_DIALOG_NONE:
        SetLabel(L"IDC_LABEL_HEADLINE", lang->LoadStringW(kTextUpToDate));
        SetLabel(L"IDC_LABEL_DETAIL", lang->FormatString(kTextNewest, VXM_PRODUCT_NAME));
        // ShowChecking never hid the cancel button, so it stays shown, now labelled Close.
        SetLabel(L"IDCANCEL", lang->LoadStringW(kTextClose));
        FitToRows();
        break;
    case WM_VXM_UPDATE_DIALOG_FAILED:
        // The failure in the detail, whose lines wrap; no "please wait" is
        // left above it.
        SetLabel(L"IDC_LABEL_HEADLINE", std::wstring(), false);
        SetLabel(L"IDC_LABEL_DETAIL", lang->FormatString(kTextFailed, VXM_PRODUCT_NAME));
        SetLabel(L"IDCANCEL", lang->LoadStringW(kTextClose));
        FitToRows();
        break;
    default:
        // Any other message goes to the base class, which sets bHandled itself.
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
    // Every case handled here is marked and answers 0.
    bHandled = TRUE;
    return 0;
}

UINT RunSoftwareUpdateDialog(HWND owner, const CProgramVersion& offered, const std::wstring& notes)
{
    CDlgSoftwareUpdate dialog(RunningProgramVersion(), offered);
    dialog.SetNotes(notes);
    // A dialog that cannot be created counts as not installing.
    if (!dialog.Create(owner, L"VXMSoftwareUpdateDlg", WS_POPUP | WS_VISIBLE, 0)) return 2;
    dialog.CenterWindow();
    // ShowModal blocks until Close; any result other than 1 is reported as 2.
    return dialog.ShowModal() == 1 ? 1 : 2;
}

UINT RunUpdateCheckDialog(HWND owner, const CHttpGetOptions& options)
{
    // The offered version starts at its default and is filled in when the check posts its answer.
    CDlgSoftwareUpdate dialog(RunningProgramVersion(), CProgramVersion());
    dialog.SetCheckFirst(true, options);
    if (!dialog.Create(owner, L"VXMSoftwareUpdateDlg", WS_POPUP | WS_VISIBLE, 0)) return 2;
    dialog.CenterWindow();
    return dialog.ShowModal() == 1 ? 1 : 2;
}
