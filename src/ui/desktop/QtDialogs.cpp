/*
 * Wraps Qt's message box, file dialogs and colour dialogs behind the window-handle calls the rest
 * of the UI uses. Each entry point finds the owner widget from the handle, builds and runs a modal
 * Qt dialog, and converts the result back to message-box IDs, wide strings or colour values. Every
 * entry point sets up a CGiveBackKeyboard before its dialog, so the owner is reactivated after the
 * dialog is gone. File requests pass through QtFilters for translated filter names and through
 * ExistingFolder for a start folder that exists.
 */
#include "ui/desktop/QtDesktop.h"
#include "ui/desktop/ChosenNames.h"
#include "ui/desktop/QtFileDialog.h"
#include "ui/UILanguage.h"
#include "ui/UIWindow.h"
#include <QBoxLayout>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <QWidget>

namespace {
QWidget* OwnerWidget(HWND owner)
{
    // A null handle, or a handle with no CWindowWnd, gives a null parent, and the dialog then
    // opens unparented.
    CWindowWnd* wnd = owner ? CWindowWnd::FromHandle(owner) : nullptr;
    return wnd ? wnd->GetWidget() : nullptr;
}

// Gives the keyboard back to the owner once its dialog closed, as our own
// modal windows do; Qt leaves no window active.
struct CGiveBackKeyboard {
    // QPointer turns null if the owner is destroyed while the dialog runs, so the destructor never
    // touches a dead widget.
    QPointer<QWidget> owner;
    ~CGiveBackKeyboard()
    {
        if (owner) owner->activateWindow();
    }
};

// A filter's name in the UI language: "Subtitle Files" as a whole, "MP3
// Files (*.mp3)" by the words before its patterns.
std::wstring TranslatedFilterName(const std::wstring& name)
{
    const CLanguageManager* language = CLanguageManager::GetInstance();
    // rfind finds the last " (", so a name with parentheses inside its words still splits before
    // its patterns. On an empty name it returns npos, and the || stops before name.back() is
    // reached.
    const size_t open = name.rfind(L" (");
    if (open == std::wstring::npos || name.back() != L')' || name.find(L'*', open) == std::wstring::npos)
        return language->TranslateDictionary(name);
    // "MP3 Files (*.mp3)" becomes the translation of "MP3 Files" followed by " (*.mp3)" unchanged.
    return language->TranslateDictionary(name.substr(0, open)) + name.substr(open);
}

QString QtFilters(const CFileRequest& request, QString* selected)
{
    QStringList list;
    // Each filter is taken by value, so translating its name leaves the request untouched.
    for (CFileFilter f : request.filters) {
        f.name = TranslatedFilterName(f.name);
        list << QString::fromStdWString(FormatFilterForQt(f));
    }
    // The preselected filter is set only when filterIndex names an existing entry; otherwise
    // *selected stays empty and Run selects none.
    if (selected && request.filterIndex >= 0 && request.filterIndex < list.size()) *selected = list[request.filterIndex];
    // ";;" is the separator Qt's file dialogs expect between filters.
    return list.join(QStringLiteral(";;"));
}

QColor FromColorRef(DWORD colour)
{
    // The low byte is red, the next green, the third blue; any top byte is ignored. For example,
    // 0x0000FF gives pure red.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
}

DWORD ToColorRef(const QColor& c)
{
    // The result always has a zero top byte; ChooseWithTransparency adds alpha there itself.
    return static_cast<DWORD>(c.red()) | (static_cast<DWORD>(c.green()) << 8) | (static_cast<DWORD>(c.blue()) << 16);
}

// The custom colours start as a fixed row once per process; the user's own
// choices stay for the rest of it.
void InitCustomColours()
{
    // A function-local static is initialised once and thread-safely, so the row is written only on
    // the first call.
    static const bool done = [] {
        static const DWORD start[16] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                        0x000080, 0x008000, 0x800000, 0x404040, 0x808080, 0xC0C0C0, 0x000000, 0x000000};
        // Indexes stop at Qt's customCount in case it offers fewer than 16 slots.
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, FromColorRef(start[i]));
        return true;
    }();
    (void)done;
}

QString PercentText(int transparency)
{
    // Integer division truncates: 255 gives "100%", 128 gives "50%" (12800/255 = 50.2), 0 gives
    // "0%".
    return QStringLiteral("%1%").arg(transparency * 100 / 255);
}

// The folder itself, else the nearest folder above it that exists, else
// the home folder: a chooser started where it can list and make folders.
QString ExistingFolder(const std::wstring& wanted)
{
    QString folder = QString::fromStdWString(wanted);
    // An empty request stays empty, leaving Qt to pick its own start folder.
    if (folder.isEmpty()) return folder;
    while (!QDir(folder).exists()) {
        const QString parent = QFileInfo(folder).path();
        // A name that is its own parent (a root that does not exist) ends the climb at the home
        // folder. For example, "/a/b/c" with only "/a/b" existing yields "/a/b".
        if (parent == folder) return QDir::homePath();
        folder = parent;
    }
    return folder;
}

// Runs the dialog at the request's proposed name and filter: true when the
// user chose.
bool Run(QFileDialog& dialog, const CFileRequest& request, const QString& selected)
{
    // The proposed name and filter are applied before exec so the dialog opens with them in place.
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdWString(request.fileName));
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    return dialog.exec() == QDialog::Accepted;
}

std::wstring FirstChosen(const QFileDialog& dialog)
{
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::wstring() : RealChosenPath(files.front());
}
}  // namespace

int CQtMessageBox::Show(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    // Declared before the box, so it is destroyed after it and activates the owner only once the
    // box is gone.
    CGiveBackKeyboard back{OwnerWidget(owner)};
    QMessageBox box(OwnerWidget(owner));
    box.setWindowTitle(QString::fromStdWString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdWString(text));
    // The low nibble selects the buttons and the next nibble the icon; any other icon value leaves
    // the box without one.
    switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    // MB_OK and unknown button sets both get a single OK button.
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return static_cast<int>(IDOK);
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    default:
        // Closing a yes/no box without an answer means no.
        return (type & 0x0F) == MB_YESNO ? IDNO : static_cast<int>(IDCANCEL);
    }
}

namespace {
// Qt's dialog for several files, which also closes when a chosen name holds
// a double quote (Qt's own reading of its name field refuses such a list).
class COpenFilesDialog : public CQtFileDialog {
public:
    using CQtFileDialog::CQtFileDialog;
    // m_chosen is filled only by the quoted-name path in accept; otherwise Qt's own selection is
    // used.
    QStringList Chosen() const { return m_chosen.isEmpty() ? selectedFiles() : m_chosen; }

protected:
    void accept() override
    {
        // Cleared first, so names from an earlier, rejected accept cannot leak into this one.
        m_chosen.clear();
        const QDir folder = directory();
        auto isFile = [&](const QString& name) { return QFileInfo(folder, name).isFile(); };
        QStringList names;
        // The name field exists only in Qt's own dialog; without it, names stays empty and Qt's
        // accept runs.
        if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            names = SplitChosenNames(field->text(), isFile);
        // Only a list of several names with a quote somewhere takes this path. The absolute paths
        // are built here, and QDialog::accept closes the dialog without QFileDialog's parsing.
        if (names.size() > 1 && names.join(QString()).contains(u'"')) {
            for (const QString& name : names) m_chosen.push_back(folder.absoluteFilePath(name));
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    QStringList m_chosen;
};
}  // namespace

std::vector<std::wstring> CQtFileChooser::OpenFiles(const CFileRequest& request)
{
    QString selected;
    QString filters = QtFilters(request, &selected);
    QWidget* parent = OwnerWidget(request.owner);
    CGiveBackKeyboard back{parent};
    QString title = QString::fromStdWString(request.title);
    if (!request.multiSelect) {
        // Single selection uses the plain dialog; only multi-selection needs the quote handling.
        CQtFileDialog dialog(parent, title, ExistingFolder(request.folder), filters);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!Run(dialog, request, selected)) return {};
        const std::wstring file = FirstChosen(dialog);
        // A cancelled dialog or an empty pick both give an empty vector.
        return file.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{file};
    }
    COpenFilesDialog dialog(parent, title, ExistingFolder(request.folder), filters);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    std::vector<std::wstring> out;
    if (Run(dialog, request, selected))
        for (const QString& f : dialog.Chosen()) out.push_back(RealChosenPath(f));
    return out;
}

std::wstring CQtFileChooser::SaveFile(const CFileRequest& request)
{
    QString selected;
    QString filters = QtFilters(request, &selected);
    CGiveBackKeyboard back{OwnerWidget(request.owner)};
    CQtFileDialog dialog(OwnerWidget(request.owner), QString::fromStdWString(request.title),
                         ExistingFolder(request.folder), filters);
    // Save mode lets the user type a name that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return Run(dialog, request, selected) ? FirstChosen(dialog) : std::wstring();
}

std::wstring CQtFileChooser::ChooseFolder(HWND owner, const std::wstring& title, const std::wstring& start)
{
    // A folder not made yet (the output folder before the first conversion)
    // is offered from its nearest existing parent, where it can be made.
    CGiveBackKeyboard back{OwnerWidget(owner)};
    CQtFileDialog dialog(OwnerWidget(owner), QString::fromStdWString(title), ExistingFolder(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // An empty request means no proposed name and no filter to preselect.
    return Run(dialog, CFileRequest{}, {}) ? FirstChosen(dialog) : std::wstring();
}

bool CQtColourChooser::Choose(HWND owner, DWORD initial, DWORD& chosen)
{
    InitCustomColours();
    CGiveBackKeyboard back{OwnerWidget(owner)};
    QColor c = QColorDialog::getColor(FromColorRef(initial), OwnerWidget(owner));
    // Cancelling yields an invalid colour; chosen is then left unchanged.
    if (!c.isValid()) return false;
    chosen = ToColorRef(c);
    return true;
}

bool CQtColourChooser::ChooseWithTransparency(HWND owner, DWORD initial, const std::wstring& transparencyLabel,
                                              DWORD& chosen)
{
    InitCustomColours();
    CGiveBackKeyboard back{OwnerWidget(owner)};
    QDialog dialog(OwnerWidget(owner));
    auto* layout = new QVBoxLayout(&dialog);
    auto* colours = new QColorDialog(FromColorRef(initial), &dialog);
    // The Qt::Widget flag makes the colour dialog a child widget inside the layout instead of its
    // own window. NoButtons leaves accept and reject to the outer button box.
    colours->setWindowFlags(Qt::Widget);
    colours->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(colours->windowTitle());
    layout->addWidget(colours);

    // The transparency row: label, percentage and a slider over 0..255.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromStdWString(transparencyLabel), &dialog);
    auto* percent = new QLabel(&dialog);
    percent->setObjectName(QStringLiteral("transparencyPercent"));
    percent->setMinimumWidth(40);
    auto* slider = new QSlider(Qt::Horizontal, &dialog);
    slider->setObjectName(QStringLiteral("transparencySlider"));
    slider->setRange(0, 255);
    // The top byte of initial seeds the slider. For example, 0x80FF0000 starts it at 128, showing
    // "50%", with blue as the colour.
    slider->setValue(static_cast<int>((initial >> 24) & 0xFF));
    percent->setText(PercentText(slider->value()));
    QObject::connect(slider, &QSlider::valueChanged, percent, [percent](int value) { percent->setText(PercentText(value)); });
    row->addWidget(label);
    row->addWidget(percent);
    row->addWidget(slider, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) return false;
    // Alpha from the slider goes into the top byte above the dialog's colour. All widgets have the
    // dialog as parent and are deleted with it when it leaves scope.
    chosen = ToColorRef(colours->currentColor()) | (static_cast<DWORD>(slider->value()) << 24);
    return true;
}
