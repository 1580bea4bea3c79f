/*
 * Ties a control tree to a host QWidget. It holds the root, the focused, hovered and pressed
 * controls, fonts, a cache of loaded images, default attribute lists, option groups, per-control
 * timers, notifiers and message filters. MessageHandler turns window-style mouse and key messages
 * into control events: presses go to the control under the point, and later moves and the release
 * go to the pressed one. NeedUpdate queues at most one layout pass on the event loop, and Paint
 * lays out before it draws. Controls handed to AddDelayedCleanup are deleted only when EndDispatch
 * brings m_dispatchDepth back to zero. The resource path, zoom and shared image folders are file
 * statics shared by every manager.
 */
#include "ui/UIManager.h"
#include "ui/UIContainer.h"
#include "ui/UIControl.h"
#include "ui/UIImageLookup.h"
#include "ui/UIMessagePump.h"
#include "ui/UIRender.h"
#include "ui/UIWindow.h"
#include "platform/events.h"
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
HINSTANCE g_instance = nullptr;
std::wstring g_resourcePath;
std::vector<std::wstring> g_sharedImageFolders;
// Zoom applies to every manager and to every Scale call. SetZoom keeps it positive.
double g_zoom = 1.0;

// The point of a mouse message; with a host, the message carries a screen
// point (context menu, wheel) and the result is in the host's coordinates.
POINT MessagePoint(LPARAM lParam, const QWidget* screenHost = nullptr)
{
    // The low and high words of lParam hold x and y. With screenHost, the point is read as screen
    // coordinates and mapped into the host's coordinates.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (screenHost) {
        QPoint local = screenHost->mapFromGlobal(QPoint(pt.x, pt.y));
        pt = POINT{local.x(), local.y()};
    }
    return pt;
}

// This callback accepts any control. The visibility and hit-test flags passed to FindControl do
// the filtering.
CControlUI* FindControlFromPoint(CControlUI* control, void*) { return control; }
CControlUI* FindControlFromName(CControlUI* control, void* data)
{
    return control->GetName() == *static_cast<const std::wstring*>(data) ? control : nullptr;
}
struct ClassSearch {
    std::wstring className;
    int index;
};
CControlUI* FindControlFromClass(CControlUI* control, void* data)
{
    auto* s = static_cast<ClassSearch*>(data);
    if (control->GetClass() != s->className) return nullptr;
    // The counter is decremented after the test, once for each match met. Index 0 returns the
    // first control of the class, and index 2 skips two matches and returns the third.
    return s->index-- == 0 ? control : nullptr;
}
bool IsSelfOrDescendant(CControlUI* candidate, CControlUI* ancestor)
{
    // The walk follows parent links upward, so a control counts as its own descendant.
    for (CControlUI* c = candidate; c; c = c->GetParent())
        if (c == ancestor) return true;
    return false;
}
}  // namespace

struct CPaintManagerUI::TimerInfo {
    CControlUI* control = nullptr;
    UINT id = 0;
    std::unique_ptr<QTimer> timer;
};

// m_context is the receiver of every timer connection and queued call. Destroying it removes those
// connections and discards its pending queued calls.
CPaintManagerUI::CPaintManagerUI() : m_context(std::make_unique<QObject>())
{
    // Controls use a 12-pixel font until AddFont marks one as the default.
    m_defaultFont.setPixelSize(12);
    m_maxInfo.cx = m_maxInfo.cy = 0;
}

CPaintManagerUI::~CPaintManagerUI()
{
    RemoveAllTimers();
    m_hoverTimer.reset();
    // The context is destroyed before the tree, so no queued layout or async notification can run
    // on a half-destroyed manager.
    m_context.reset();
    m_asyncNotifies.clear();
    m_notifiers.clear();
    m_preFilters.clear();
    m_filters.clear();
    ++m_dispatchDepth;  // nothing of the dying tree is deferred any more
    CControlUI* root = m_root;
    // m_root is cleared before the delete, so code reached from control destructors sees no root.
    m_root = nullptr;
    delete root;
    std::vector<CControlUI*> pending;
    // Controls queued for cleanup are deleted last, including any queued while the root was being
    // deleted. Swapping them out first keeps the loop off the member vector.
    pending.swap(m_delayedCleanup);
    for (CControlUI* c : pending) delete c;
}

void CPaintManagerUI::SetInstance(HINSTANCE instance)
{
    g_instance = instance;
    EnsureUIApplication();
}

HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }

std::wstring CPaintManagerUI::GetInstancePath()
{
    // Without an application object there is no application folder, and an empty string comes
    // back.
    if (!QCoreApplication::instance()) return std::wstring();
    return QCoreApplication::applicationDirPath().toStdWString() + L"/";
}

void CPaintManagerUI::SetResourcePath(const std::wstring& path)
{
    g_resourcePath = path;
    std::replace(g_resourcePath.begin(), g_resourcePath.end(), L'\\', L'/');
    // Backslashes become slashes and a trailing slash is ensured, so 'C:\skin' becomes 'C:/skin/'.
    // An empty path stays empty, so relative names are then used as given.
    if (!g_resourcePath.empty() && g_resourcePath.back() != L'/') g_resourcePath += L'/';
}

const std::wstring& CPaintManagerUI::GetResourcePath() { return g_resourcePath; }

void CPaintManagerUI::SetSharedImageFolders(std::vector<std::wstring> folders) { g_sharedImageFolders = std::move(folders); }

void CPaintManagerUI::MessageLoop() { RunUIMessageLoop(); }

double CPaintManagerUI::GetZoom() { return g_zoom; }
// A zoom of zero or below resets to 1.0.
void CPaintManagerUI::SetZoom(double zoom) { g_zoom = zoom > 0 ? zoom : 1.0; }

int CPaintManagerUI::Scale(int value)
{
    // At 1.0, values pass through untouched. Otherwise the result is rounded to the nearest
    // integer, halves away from zero: 7 at zoom 1.5 is 10.5, which gives 11.
    if (g_zoom == 1.0) return value;
    return static_cast<int>(std::lround(value * g_zoom));
}

RECT CPaintManagerUI::Scale(const RECT& rc)
{
    // Each edge is scaled on its own, so the width can differ by one from the scaled width.
    return MakeRect(Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom));
}

void CPaintManagerUI::Init(HWND hwnd, QWidget* host, CWindowWnd* window)
{
    m_hwnd = hwnd;
    m_host = host;
    m_window = window;
    // Mouse tracking makes the host receive moves with no button pressed, which hover needs.
    if (host) host->setMouseTracking(true);
    m_hoverTimer = std::make_unique<QTimer>();
    // The timer is single-shot and MessageHandler restarts it on every mouse move, so
    // UIEVENT_MOUSEHOVER fires once the pointer has rested for 400 ms. Before Init, MessageHandler
    // has no timer to start.
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(400);
    QObject::connect(m_hoverTimer.get(), &QTimer::timeout, m_context.get(), [this] {
        if (!m_hover) return;
        CControlUI* hover = m_hover;
        SendMouseEvent(hover, UIEVENT_MOUSEHOVER, m_ptLastMouse, 0, 0);
        // Only where the pointer still is over this window itself: moved on
        // into a child window (a video), it brings the window no move.
        const bool stillHere = m_host && QApplication::widgetAt(QCursor::pos()) == m_host;
        // The tip is read only if the hover event left the same control hovered.
        const std::wstring tip = m_hover == hover && stillHere ? hover->GetHoverTip() : std::wstring();
        if (!tip.empty())
            QToolTip::showText(m_host->mapToGlobal(QPoint(m_ptLastMouse.x, m_ptLastMouse.y)), ToolTipText(tip), m_host);
    });
}

void CPaintManagerUI::DetachWindow()
{
    if (m_hoverTimer) m_hoverTimer->stop();
    // The size is saved before the host is dropped, so GetClientSize and later layouts keep the
    // last real size.
    if (m_host) m_lastSize = GetClientSize();
    if (m_host) m_initSize = m_lastSize;
    m_host = nullptr;
    m_hwnd = nullptr;
    // The hovered and pressed pointers and the capture flag are cleared along with the host. Focus
    // is kept.
    m_click = m_hover = nullptr;
    m_captured = false;
}

SIZE CPaintManagerUI::GetClientSize() const
{
    // Without a host, the size set before the window existed stands in.
    SIZE s = m_initSize;
    if (m_host) {
        s.cx = m_host->width();
        s.cy = m_host->height();
    }
    return s;
}

void CPaintManagerUI::AddFont(int id, const std::wstring& name, int size, bool bold, bool underline, bool italic, bool isDefault)
{
    QFont f(QString::fromStdWString(name));
    // The size is scaled by the zoom, with a floor of 1 pixel.
    f.setPixelSize(std::max(1, Scale(size)));
    f.setBold(bold);
    f.setUnderline(underline);
    f.setItalic(italic);
    // A font added under an id already in use replaces the old font.
    m_fonts[id] = f;
    if (isDefault) m_defaultFont = f;
}

QFont CPaintManagerUI::GetFont(int id) const
{
    auto it = m_fonts.find(id);
    // An unknown id falls back to the default font.
    return it == m_fonts.end() ? m_defaultFont : it->second;
}

std::wstring CPaintManagerUI::ResolveImagePath(const std::wstring& file) const
{
    std::wstring name = file;
    std::replace(name.begin(), name.end(), L'\\', L'/');
    if (name.empty()) return name;
    auto exists = [](const std::wstring& p) { return QFileInfo::exists(QString::fromStdWString(p)); };
    // An absolute name is returned without checking that the file exists.
    if (name[0] == L'/') return name;
    auto join = [](std::wstring folder, const std::wstring& n) {
        std::replace(folder.begin(), folder.end(), L'\\', L'/');
        if (!folder.empty() && folder.back() != L'/') folder += L'/';
        return folder + n;
    };
    // A relative name is searched in this order: the ImageFolder and DefaultImageFolder default
    // lists, the shared image folders, the resource path, then the application folder. The first
    // existing file wins; if none exists, the slash-normalised name comes back unchanged. For
    // 'btn/ok.png' with ImageFolder 'skin', the first probe is 'skin/btn/ok.png'.
    for (const wchar_t* key : {L"ImageFolder", L"DefaultImageFolder"}) {
        std::wstring folder = GetDefaultAttributeList(key);
        if (!folder.empty() && exists(join(folder, name))) return join(folder, name);
    }
    for (const std::wstring& folder : g_sharedImageFolders)
        if (!folder.empty() && exists(join(folder, name))) return join(folder, name);
    if (!g_resourcePath.empty() && exists(g_resourcePath + name)) return g_resourcePath + name;
    std::wstring inst = GetInstancePath();
    if (!inst.empty() && exists(inst + name)) return inst + name;
    return name;
}

const QImage* CPaintManagerUI::GetImage(const std::wstring& file)
{
    if (file.empty()) return nullptr;
    // The cache is keyed by the name as given, not the resolved path. A failed load is cached too,
    // as a null image, so a missing file is not probed again until RemoveImage or RemoveAllImages.
    auto it = m_images.find(file);
    if (it == m_images.end()) {
        QImage img;
        // A name for which ThemeIconName gives an icon name is loaded through LoadThemeIcon
        // instead of the file search.
        if (std::wstring icon = ThemeIconName(file); !icon.empty()) {
            img = LoadThemeIcon(icon);
        } else {
            std::wstring path = ResolveImagePath(file);
            // A drawing of the same name stands in for a missing bitmap.
            const std::wstring twin = SvgTwinName(file);
            if (!QFileInfo::exists(QString::fromStdWString(path)) && !twin.empty()) path = ResolveImagePath(twin);
            // Then the folder's own stand-in for pictures it lacks.
            if (!QFileInfo::exists(QString::fromStdWString(path)) && !twin.empty()) {
                std::wstring name = file;
                std::replace(name.begin(), name.end(), L'\\', L'/');
                const size_t cut = name.rfind(L'/');
                // This fallback is tried only when SvgTwinName gives a name and neither file was
                // found. For 'icons/play.png', the probe is 'icons/default.svg'. A name without a
                // folder gets no fallback.
                if (cut != std::wstring::npos) path = ResolveImagePath(name.substr(0, cut) + L"/default.svg");
            }
            img = QImage(QString::fromStdWString(path));
        }
        it = m_images.emplace(file, img).first;
    }
    // A failed load gives nullptr. A success gives a pointer into the cache that stays valid until
    // that entry is removed.
    return it->second.isNull() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveImage(const std::wstring& file) { m_images.erase(file); }
void CPaintManagerUI::RemoveAllImages() { m_images.clear(); }

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& name, const std::wstring& list)
{
    // A second list under the same name replaces the first.
    m_defaultAttributes[name] = list;
}

std::wstring CPaintManagerUI::GetDefaultAttributeList(const std::wstring& name) const
{
    auto it = m_defaultAttributes.find(name);
    return it == m_defaultAttributes.end() ? std::wstring() : it->second;
}

bool CPaintManagerUI::RemoveDefaultAttributeList(const std::wstring& name)
{
    return m_defaultAttributes.erase(name) > 0;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root)
{
    if (!root) return false;
    // A different previous root is deleted, with the focus, hover and press pointers cleared first
    // so nothing points into it. Attaching the same root again only re-initialises it and lays it
    // out again.
    if (m_root && m_root != root) {
        CControlUI* old = m_root;
        m_root = nullptr;
        m_focus = m_hover = m_click = nullptr;
        delete old;
    }
    m_root = root;
    // m_firstLayout forces the next UpdateLayout to run and makes it send DUI_MSGTYPE_WINDOWINIT.
    m_firstLayout = true;
    InitControls(root, nullptr);
    // The window title is taken from the named title control as soon as the tree is attached.
    if (!m_titleControl.empty()) TextChanged(FindControl(m_titleControl));
    NeedUpdate();
    return true;
}

void CPaintManagerUI::TextChanged(CControlUI* control)
{
    // Only the control whose name matches the title control changes the host's title, and only
    // while there is a host.
    if (m_titleControl.empty() || !m_host || !control || control->GetName() != m_titleControl) return;
    const std::wstring& text = control->GetText();
    m_host->setWindowTitle(QString::fromStdWString(control->IsSkinText() ? WithoutMnemonicMarks(text) : text));
}

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent)
{
    if (!control) return false;
    // A parent passed in is handed on in place of the control's current parent.
    control->SetManager(this, parent ? parent : control->GetParent(), true);
    // Only a control with no parent has Init called here.
    if (!control->GetParent()) control->Init();
    return true;
}

void CPaintManagerUI::ReapObjects(CControlUI* control)
{
    if (!control) return;
    // Focus, hover and press are cleared when they are control or anything under it. Timers,
    // queued notifications and option-group entries are dropped only for control itself.
    if (m_focus && IsSelfOrDescendant(m_focus, control)) m_focus = nullptr;
    if (m_hover && IsSelfOrDescendant(m_hover, control)) m_hover = nullptr;
    if (m_click && IsSelfOrDescendant(m_click, control)) {
        m_click = nullptr;
        m_captured = false;
    }
    KillTimer(control);
    for (auto it = m_asyncNotifies.begin(); it != m_asyncNotifies.end();)
        it = it->pSender == control ? m_asyncNotifies.erase(it) : it + 1;
    for (auto& group : m_optionGroups) {
        auto& v = group.second;
        v.erase(std::remove(v.begin(), v.end(), control), v.end());
    }
}

bool CPaintManagerUI::DetachTree(CControlUI* root)
{
    // The detach is refused, with false and nothing changed, while focus is inside the tree.
    if (!root || (m_focus && IsSelfOrDescendant(m_focus, root))) return false;
    // What the manager holds is looked up from its side: a tree has many
    // controls, the manager few references.
    if (m_hover && IsSelfOrDescendant(m_hover, root)) m_hover = nullptr;
    if (m_click && IsSelfOrDescendant(m_click, root)) {
        m_click = nullptr;
        m_captured = false;
    }
    // Timer keys are collected first because KillTimer erases entries from m_timers.
    std::vector<std::pair<CControlUI*, UINT>> timers;
    for (const auto& t : m_timers)
        if (IsSelfOrDescendant(t->control, root)) timers.emplace_back(t->control, t->id);
    for (const auto& [control, id] : timers) KillTimer(control, id);
    for (auto it = m_asyncNotifies.begin(); it != m_asyncNotifies.end();)
        it = IsSelfOrDescendant(it->pSender, root) ? m_asyncNotifies.erase(it) : it + 1;
    if (root->OnDestroy) {
        root->OnDestroy(root);
        // The handler is cleared after it is called, so a second detach does not call it again.
        root->OnDestroy.Clear();
    }
    // Options of the tree still name their groups: the manager drops them.
    for (auto& group : m_optionGroups) {
        auto& v = group.second;
        v.erase(std::remove_if(v.begin(), v.end(), [root](CControlUI* c) { return IsSelfOrDescendant(c, root); }), v.end());
    }
    return true;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    if (!m_root) return nullptr;
    // Top-first search with visibility and hit testing gives the topmost visible control under the
    // point.
    return m_root->FindControl(FindControlFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const
{
    if (!m_root || name.empty()) return nullptr;
    std::wstring key = name;
    return m_root->FindControl(FindControlFromName, &key, UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, POINT pt) const
{
    if (!parent) parent = m_root;
    if (!parent) return nullptr;
    return parent->FindControl(FindControlFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const
{
    if (!parent) parent = m_root;
    if (!parent || name.empty()) return nullptr;
    std::wstring key = name;
    return parent->FindControl(FindControlFromName, &key, UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* parent, const std::wstring& className, int index) const
{
    if (!parent) parent = m_root;
    if (!parent) return nullptr;
    ClassSearch s{className, index};
    return parent->FindControl(FindControlFromClass, &s, UIFIND_ALL);
}

void CPaintManagerUI::AddOptionGroup(const std::wstring& group, CControlUI* control)
{
    auto& v = m_optionGroups[group];
    // Adding a control to a group it is already in does nothing.
    if (std::find(v.begin(), v.end(), control) == v.end()) v.push_back(control);
}

const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(const std::wstring& group) const
{
    auto it = m_optionGroups.find(group);
    // The pointer refers to the live list, so later adds and removes change what it shows. It
    // dangles once the group's last control is removed.
    return it == m_optionGroups.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(const std::wstring& group, CControlUI* control)
{
    auto it = m_optionGroups.find(group);
    if (it == m_optionGroups.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), control), v.end());
    // A group is erased once its last control is removed.
    if (v.empty()) m_optionGroups.erase(it);
}

void CPaintManagerUI::SetFocus(CControlUI* control)
{
    if (control == m_focus) return;
    // Focus goes only to a visible, enabled control of this manager; any other control is ignored
    // and focus stays where it was. nullptr clears focus.
    if (control && (control->GetManager() != this || !control->IsVisible() || !control->IsEnabled())) return;
    CDispatchScope scope(this);
    if (m_focus) {
        CControlUI* old = m_focus;
        // m_focus is cleared before UIEVENT_KILLFOCUS, so the old control no longer holds focus
        // while its handler runs.
        m_focus = nullptr;
        TEventUI e;
        e.Type = UIEVENT_KILLFOCUS;
        e.pSender = control;
        e.dwTimestamp = GetTickCount();
        old->Event(e);
    }
    // The new focus is set before UIEVENT_SETFOCUS, so the handler already sees itself as focused.
    m_focus = control;
    if (control) {
        TEventUI e;
        e.Type = UIEVENT_SETFOCUS;
        e.pSender = control;
        e.dwTimestamp = GetTickCount();
        control->Event(e);
    }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* control)
{
    // The host takes keyboard focus, so key messages reach this manager's focused control.
    if (m_host) m_host->setFocus();
    SetFocus(control);
}

// Capture is only a flag here.
void CPaintManagerUI::SetCapture() { m_captured = true; }
void CPaintManagerUI::ReleaseCapture() { m_captured = false; }

void CPaintManagerUI::SetCursor(int idc)
{
    if (!m_host) return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (idc) {
    case IDC_IBEAM: shape = Qt::IBeamCursor; break;
    case IDC_WAIT: shape = Qt::WaitCursor; break;
    case IDC_HAND: shape = Qt::PointingHandCursor; break;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; break;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; break;
    default: break;
    }
    // An unknown cursor id gives the arrow. The cursor is set only when it differs from the
    // current one.
    if (m_host->cursor().shape() != shape) m_host->setCursor(shape);
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs)
{
    if (!control || !m_context) return false;
    for (auto& t : m_timers) {
        if (t->control == control && t->id == id) {
            // Setting a timer that already exists restarts it with the new interval. An interval
            // of 0 becomes 1 ms.
            t->timer->start(static_cast<int>(std::max(1u, elapseMs)));
            return true;
        }
    }
    auto info = std::make_unique<TimerInfo>();
    info->control = control;
    info->id = id;
    info->timer = std::make_unique<QTimer>();
    // The lambda captures the control and id rather than the entry, and FireTimer checks HasTimer
    // first, so a timeout for a killed timer does nothing.
    QObject::connect(info->timer.get(), &QTimer::timeout, m_context.get(), [this, control, id] { FireTimer(control, id); });
    info->timer->start(static_cast<int>(std::max(1u, elapseMs)));
    m_timers.push_back(std::move(info));
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id)
{
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if ((*it)->control == control && (*it)->id == id) {
            // The QTimer is released from its entry, disconnected and deleted later rather than
            // now, because KillTimer can run inside that timer's own timeout handler.
            QTimer* timer = (*it)->timer.release();
            timer->stop();
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
            timer->deleteLater();
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* control)
{
    // Ids are collected first because each KillTimer call erases from m_timers.
    std::vector<UINT> ids;
    for (const auto& t : m_timers)
        if (t->control == control) ids.push_back(t->id);
    for (UINT id : ids) KillTimer(control, id);
}

void CPaintManagerUI::RemoveAllTimers()
{
    while (!m_timers.empty()) KillTimer(m_timers.front()->control, m_timers.front()->id);
}

bool CPaintManagerUI::HasTimer(CControlUI* control, UINT id) const
{
    for (const auto& t : m_timers)
        if (t->control == control && t->id == id) return true;
    return false;
}

void CPaintManagerUI::FireTimer(CControlUI* control, UINT id)
{
    // A timeout for a timer that is no longer registered is ignored.
    if (!HasTimer(control, id)) return;
    TEventUI e;
    e.Type = UIEVENT_TIMER;
    e.pSender = control;
    e.dwTimestamp = GetTickCount();
    e.ptMouse = m_ptLastMouse;
    e.wParam = id;
    CDispatchScope scope(this);
    control->Event(e);
}

void CPaintManagerUI::SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam, bool async)
{
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async)
{
    msg.ptMouse = m_ptLastMouse;
    msg.dwTimestamp = GetTickCount();
    // An async message gets its mouse point and timestamp now and is queued, and one queued call
    // is posted for each message. The first call to run delivers the whole queue, and the later
    // ones find it empty.
    if (async) {
        m_asyncNotifies.push_back(msg);
        if (m_context) QMetaObject::invokeMethod(m_context.get(), [this] { DeliverAsyncNotifies(); }, Qt::QueuedConnection);
        return;
    }
    CDispatchScope scope(this);
    // The sender's own OnNotify runs before the registered notifiers.
    if (msg.pSender) msg.pSender->OnNotify(&msg);
    // The loop runs over a copy. A notifier removed during delivery is skipped, and one added
    // during delivery is not called for this message.
    std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* n : notifiers) {
        if (std::find(m_notifiers.begin(), m_notifiers.end(), n) == m_notifiers.end()) continue;
        n->Notify(msg);
    }
}

void CPaintManagerUI::DeliverAsyncNotifies()
{
    CDispatchScope scope(this);
    // Each message is popped before it is sent, so a message queued by a handler is delivered in
    // this same loop.
    while (!m_asyncNotifies.empty()) {
        TNotifyUI msg = m_asyncNotifies.front();
        m_asyncNotifies.pop_front();
        SendNotify(msg, false);
    }
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier)
{
    // nullptr and duplicates are rejected with false.
    if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end()) return false;
    m_notifiers.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier)
{
    auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
    if (it == m_notifiers.end()) return false;
    m_notifiers.erase(it);
    return true;
}

static bool AddUnique(std::vector<IMessageFilterUI*>& v, IMessageFilterUI* f)
{
    if (!f || std::find(v.begin(), v.end(), f) != v.end()) return false;
    v.push_back(f);
    return true;
}

static bool RemoveOne(std::vector<IMessageFilterUI*>& v, IMessageFilterUI* f)
{
    auto it = std::find(v.begin(), v.end(), f);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) { return AddUnique(m_preFilters, filter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return RemoveOne(m_preFilters, filter); }
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) { return AddUnique(m_filters, filter); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return RemoveOne(m_filters, filter); }

static bool RunFilters(std::vector<IMessageFilterUI*>& filters, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The same copy-and-recheck pattern as SendNotify. The first filter that sets handled stops
    // the run and supplies the result.
    std::vector<IMessageFilterUI*> copy = filters;
    for (IMessageFilterUI* f : copy) {
        if (std::find(filters.begin(), filters.end(), f) == filters.end()) continue;
        bool handled = false;
        LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    CDispatchScope scope(this);
    return RunFilters(m_preFilters, uMsg, wParam, lParam, result);
}

void CPaintManagerUI::SendMouseEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam)
{
    if (!control) return;
    TEventUI e;
    e.Type = type;
    e.pSender = control;
    e.dwTimestamp = GetTickCount();
    e.ptMouse = pt;
    // The key-state flags are taken from the low word of wParam.
    e.wKeyState = static_cast<WORD>(wParam);
    e.wParam = wParam;
    e.lParam = lParam;
    CDispatchScope scope(this);
    control->Event(e);
}

void CPaintManagerUI::SetHover(CControlUI* control, POINT pt)
{
    if (control == m_hover) return;
    CControlUI* old = m_hover;
    // m_hover changes before UIEVENT_MOUSELEAVE. UIEVENT_MOUSEENTER is sent only if the leave
    // handler did not move the hover somewhere else.
    m_hover = control;
    if (old) SendMouseEvent(old, UIEVENT_MOUSELEAVE, pt, 0, 0);
    if (control && m_hover == control) SendMouseEvent(control, UIEVENT_MOUSEENTER, pt, 0, 0);
    if (m_host) QToolTip::hideText();
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    CDispatchScope scope(this);
    // Filters get the first say; a handled message never reaches the controls.
    if (RunFilters(m_filters, uMsg, wParam, lParam, result)) return true;
    if (!m_root) return false;
    result = 0;
    // Sends a mouse event to the control; false (the message not used) when there is none.
    auto sendTo = [&](CControlUI* control, int type, POINT pt, WPARAM w) {
        if (!control) return false;
        SendMouseEvent(control, type, pt, w, lParam);
        return true;
    };
    switch (uMsg) {
    // false lets the host's own size handling go on; the layout is queued.
    case WM_SIZE:
        NeedUpdate();
        return false;
    case WM_MOUSEMOVE: {
        POINT pt = MessagePoint(lParam);
        m_ptLastMouse = pt;
        if (m_hoverTimer) m_hoverTimer->start();
        CControlUI* control = FindControl(pt);
        // While a button is pressed, moves go only to the pressed control and the hover does not
        // change, even outside that control.
        if (!m_click) {
            SetHover(control, pt);
            // The cursor is reset to the arrow, and UIEVENT_SETCURSOR lets the hovered control
            // change it.
            SetCursor(IDC_ARROW);
            if (control && m_hover == control) SendMouseEvent(control, UIEVENT_SETCURSOR, pt, wParam, lParam);
            if (control && m_hover == control) SendMouseEvent(control, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
        } else {
            SendMouseEvent(m_click, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
        }
        return true;
    }
    case WM_MOUSELEAVE:
        if (m_hoverTimer) m_hoverTimer->stop();
        if (!m_click) SetHover(nullptr, m_ptLastMouse);
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        POINT pt = MessagePoint(lParam);
        m_ptLastMouse = pt;
        // A press ends the tooltip: what it named may change or go now.
        if (m_host) QToolTip::hideText();
        CControlUI* control = FindControl(pt);
        // A press over no control returns false.
        if (!control) return false;
        // A right press neither sets the pressed control nor captures.
        if (uMsg != WM_RBUTTONDOWN) {
            m_click = control;
            SetCapture();
        }
        control->SetFocus();
        // The m_click test drops the press event when the focus change left another pressed
        // control.
        if (uMsg == WM_LBUTTONDOWN && m_click == control) SendMouseEvent(control, UIEVENT_BUTTONDOWN, pt, wParam, lParam);
        else if (uMsg == WM_LBUTTONDBLCLK && m_click == control) SendMouseEvent(control, UIEVENT_DBLCLICK, pt, wParam, lParam);
        else if (uMsg == WM_RBUTTONDOWN) SendMouseEvent(control, UIEVENT_RBUTTONDOWN, pt, wParam, lParam);
        return true;
    }
    case WM_LBUTTONUP: {
        POINT pt = MessagePoint(lParam);
        m_ptLastMouse = pt;
        // The pressed control is cleared before UIEVENT_BUTTONUP. A release with no press before
        // it returns false.
        CControlUI* control = std::exchange(m_click, nullptr);
        ReleaseCapture();
        return sendTo(control, UIEVENT_BUTTONUP, pt, wParam);
    }
    case WM_CONTEXTMENU: {
        // These messages carry screen points, which are mapped into the host.
        POINT pt = MessagePoint(lParam, m_host);
        return sendTo(FindControl(pt), UIEVENT_CONTEXTMENU, pt, wParam);
    }
    case WM_MOUSEWHEEL: {
        POINT pt = MessagePoint(lParam, m_host);
        const short delta = static_cast<short>(HIWORD(wParam));
        // Only the sign of the wheel delta counts: each message scrolls one line, up for a
        // positive delta and down for a negative one.
        if (!sendTo(FindControl(pt), UIEVENT_SCROLLWHEEL, pt, MAKELPARAM(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0)))
            return false;
        // The content moved under a resting mouse: hover and tooltip follow
        // the control now under it.
        UpdateLayout();
        m_ptLastMouse = pt;
        if (!m_click) {
            SetHover(FindControl(pt), pt);
            if (m_hoverTimer) m_hoverTimer->start();
        }
        return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN: {
        // Keys go only to the focused control; with no focus, the message is not used.
        if (!m_focus) return false;
        TEventUI e;
        // WM_SYSKEYDOWN maps to UIEVENT_SYSKEY; there is no event for a system key release.
        e.Type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == WM_KEYUP ? UIEVENT_KEYUP : uMsg == WM_CHAR ? UIEVENT_CHAR : UIEVENT_SYSKEY;
        e.pSender = m_focus;
        e.chKey = static_cast<wchar_t>(wParam);
        e.ptMouse = m_ptLastMouse;
        e.wParam = wParam;
        e.lParam = lParam;
        e.dwTimestamp = GetTickCount();
        m_focus->Event(e);
        return true;
    }
    default:
        break;
    }
    return false;
}

void CPaintManagerUI::NeedUpdate()
{
    m_updateNeeded = true;
    ScheduleLayout();
}

void CPaintManagerUI::ScheduleLayout()
{
    // A repaint is requested on every call, but at most one layout is queued at a time.
    if (m_host) m_host->update();
    if (m_layoutScheduled || !m_context) return;
    m_layoutScheduled = true;
    QMetaObject::invokeMethod(m_context.get(), [this] {
        // The flag is cleared before the layout, so a NeedUpdate called during the layout queues
        // another pass.
        m_layoutScheduled = false;
        UpdateLayout();
    }, Qt::QueuedConnection);
}

void CPaintManagerUI::Invalidate()
{
    if (m_host) m_host->update();
}

void CPaintManagerUI::Invalidate(const RECT& rc)
{
    if (m_host && !IsRectEmpty(rc)) m_host->update(ToQRect(rc));
}

bool CPaintManagerUI::IsLayoutCurrent() const
{
    const SIZE size = GetClientSize();
    return !m_updateNeeded && !m_firstLayout && size.cx == m_lastSize.cx && size.cy == m_lastSize.cy;
}

void CPaintManagerUI::UpdateLayout()
{
    if (!m_root) return;
    SIZE size = GetClientSize();
    // Nothing is done when nothing changed.
    if (!m_updateNeeded && size.cx == m_lastSize.cx && size.cy == m_lastSize.cy && !m_firstLayout) return;
    // A zero-sized host returns early with the flags kept, so the pass is done once the host has a
    // size.
    if (size.cx <= 0 || size.cy <= 0) return;
    CDispatchScope scope(this);
    m_updateNeeded = false;
    m_lastSize = size;
    m_root->SetPos(MakeRect(0, 0, size.cx, size.cy), false);
    if (m_firstLayout) {
        m_firstLayout = false;
        // DUI_MSGTYPE_WINDOWINIT is sent once, after the first layout that had a real size.
        SendNotify(m_root, DUI_MSGTYPE_WINDOWINIT);
    }
    // A control hidden under a resting mouse hands the hover (and its tooltip)
    // to the one under the mouse now.
    if (m_hover && !m_click && !m_hover->IsVisible()) SetHover(FindControl(m_ptLastMouse), m_ptLastMouse);
    Invalidate();
}

void CPaintManagerUI::Paint(QPainter& painter, const RECT& rcPaint)
{
    // Paint lays out first, so a paint that comes before the queued layout still draws the current
    // positions.
    UpdateLayout();
    if (!m_root) return;
    CDispatchScope scope(this);
    m_root->DoPaint(painter, rcPaint);
}

void CPaintManagerUI::UpdateUI()
{
    // Dropping the image cache makes every image load again from its files on the next paint.
    RemoveAllImages();
    NeedUpdate();
    Invalidate();
}

QImage CPaintManagerUI::RenderToImage(CControlUI* control)
{
    UpdateLayout();
    CControlUI* target = control ? control : m_root;
    if (!target) return QImage();
    RECT rc = target->GetPos();
    if (IsRectEmpty(rc)) return QImage();
    // The image has the target's size. The translation puts the target's top-left corner at 0,0.
    QImage image(rc.right - rc.left, rc.bottom - rc.top, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-rc.left, -rc.top);
    CDispatchScope scope(this);
    target->DoPaint(painter, rc);
    return image;
}

void CPaintManagerUI::EndDispatch()
{
    // The depth never goes below zero.
    if (m_dispatchDepth > 0) --m_dispatchDepth;
    if (m_dispatchDepth != 0) return;
    // Queued deletions run only at depth zero, when no event handler is still on the stack.
    if (!m_delayedCleanup.empty()) FlushDelayedCleanup();
    // Last: a window destroyed during the dispatch may now get its final
    // message and delete itself (and this manager).
    if (m_window) m_window->OnDispatchIdle();
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* control)
{
    if (std::find(m_delayedCleanup.begin(), m_delayedCleanup.end(), control) == m_delayedCleanup.end())
        m_delayedCleanup.push_back(control);
}

void CPaintManagerUI::FlushDelayedCleanup()
{
    // The depth is raised during the flush, so EndDispatch does not start a second flush while
    // this one runs. The loop repeats until destructors queue nothing more.
    ++m_dispatchDepth;
    while (!m_delayedCleanup.empty()) {
        std::vector<CControlUI*> pending;
        pending.swap(m_delayedCleanup);
        for (CControlUI* c : pending) delete c;
    }
    --m_dispatchDepth;
}
