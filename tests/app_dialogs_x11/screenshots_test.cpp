// On an X display: every page of the options dialog (in English and in
// German) and both views of the tag editor, checked by the layout check and
// kept as screenshots in the build folder.
#include "EditMusicDlg.h"
#include "MediaFileTypes.h"
#include "MainPaneUI.h"
#include "MediaListItemUI.h"
#include "OptionDlgUI.h"
#include "SkinFolders.h"
#include "VXMMediaExports.h"
#include "VXMSettings.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/fake_media.h"
#include "support/language_texts.h"
#include "support/main_window_environment.h"
#include "support/private_home.h"
#include "support/skin_check.h"
#include "support/test_media.h"
#include "FakeDesktop.h"
#include "OpenList.h"
#include "ui/UICombo.h"
#include "ui/UILanguage.h"
#include "ui/desktop/QtDesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QDateTime>
#include <QToolButton>
#include <QGuiApplication>
#include <QSlider>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QWheelEvent>
#include <QScreen>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

// On the X display xvfb-run gives.
[[maybe_unused]] const bool g_env = vxmtest::RegisterMainWindowEnvironment(true, false);

// Draws the window and saves it; the number of distinct colours it holds.
// The window's layout passes the layout check; its title reads as its caption.
size_t Shoot(CWindowWnd& window, const std::string& name)
{
    // Pending events are handled before the checks so the layout is final.
    vxmtest::PumpPending();
    std::string problems;
    for (const std::string& p : vxmtest::CheckLayout(*window.GetPaintManager())) problems += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << name << ":" << problems;
    // The window title must read the same as the caption the layout shows.
    EXPECT_EQ(window.GetWidget()->windowTitle().toStdWString(), vxmtest::CaptionText(*window.GetPaintManager())) << name;
    // In German, no English text of the program.
    static const vxmtest::CTextsOfLanguages texts = vxmtest::ReadTextsOfLanguages();
    std::string english;
    if (CLanguageManager::GetInstance()->GetLangID() == L"de")
        for (const std::string& e : vxmtest::ControlsShowing(*window.GetPaintManager(), texts.englishOnly)) english += "\n  " + e;
    EXPECT_TRUE(english.empty()) << name << " shows English in German:" << english;
    QImage image = window.GetWidget()->grab().toImage();
    // The screenshot is kept under the shot's name; whether saving succeeds is not checked.
    image.save(QString::fromStdString(std::string(VXM_SCREENSHOT_DIR) + "/" + name + ".png"));
    std::set<QRgb> colours;
    // Every second pixel in each direction, a quarter of them, is enough to count colours; callers
    // want more than four, which a blank window fails.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return colours.size();
}

// Fake media with a fixed title and output name; the source path and thumbnail can be set by the
// test.
class CSong : public CStubMedia {
public:
    std::wstring GetSourcePath() const override { return source; }
    std::wstring GetSourceTitle() const override { return L"Night Cafe"; }
    std::wstring GetOutputName() const override { return L"Night Cafe"; }
    std::wstring GetThumbnailPath() const override { return thumbnail; }
    void SetThumbnailPath(const std::wstring& path) override { thumbnail = path; }
    std::wstring source;
    std::wstring thumbnail;
};

}  // namespace

TEST(DialogScreenshots, EveryOptionsPage)
{
    // The test requires the X11 (xcb) platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ApplySkinImageFolders(kDefaultSkin);
    CVXMSettings* settings = CVXMSettings::GetInstance();
    settings->OutputFolder = L"/home/user/Videos/Vexmora Professional";
    settings->SnapshotFolder = L"/home/user/Videos/Vexmora Professional/Snapshot";
    settings->PrimaryColour = static_cast<int>(0x4000D7FF);
    settings->bForceColor = 1;
    settings->SubEncoding = 1252;
    for (const wchar_t* lang : {L"en", L"de"}) {
        CLanguageManager::GetInstance()->SetLang(lang);
        // English shots have no suffix, German ones end in _de.
        const std::string suffix = std::wstring(lang) == L"en" ? "" : "_" + WideToUtf8(lang);
        COptionDlgUI dialog(settings);
        ASSERT_NE(dialog.Create(nullptr, L"VXMOptionDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
        static const char* const pages[] = {"general", "video", "audio", "online", "dvd", "subtitles", "record", "misc"};
        // The eight tabs are shot in the order of the names table, e.g. options_subtitles_de.
        for (int page = 0; page < 8; ++page) {
            dialog.SelectTab(page);
            EXPECT_GT(Shoot(dialog, std::string("options_") + pages[page] + suffix), 4u) << pages[page];
        }
        dialog.DestroyWindow();
        vxmtest::PumpPending();
    }
    CLanguageManager::GetInstance()->SetLang(L"en");
}

// On a fresh start no font is stored: the box shows the one the burn-in takes.
TEST(DialogScreenshots, TheFontBoxOnAFreshStart)
{
    ApplySkinImageFolders(kDefaultSkin);
    CVXMSettings fresh;
    // Fresh settings must have no font stored, or the test would not show the default.
    ASSERT_TRUE(fresh.SubFontFile.empty());
    COptionDlgUI dialog(&fresh);
    ASSERT_NE(dialog.Create(nullptr, L"VXMOptionDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    // Tab 5 is the subtitles page.
    dialog.SelectTab(5);
    EXPECT_GT(Shoot(dialog, "options_font_fresh"), 4u);
    dialog.DestroyWindow();
    vxmtest::PumpPending();
}

TEST(DialogScreenshots, TagEditorInBothViews)
{
    ApplySkinImageFolders(kDefaultSkin);
    vxmtest::CTempDir dir;
    const std::string song = dir.File("song.mp3");
    // ffmpeg makes a one-second sine MP3 with title, artist, album, year and genre tags.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-metadata", "title=Night Cafe", "-metadata",
                                    "artist=The Edits", "-metadata", "album=Second Take", "-metadata", "date=2024",
                                    "-metadata", "genre=Jazz", song}));
    const std::string cover = dir.File("cover.png");
    // A single 170x170 test picture serves as the cover.
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=170x170", "-frames:v", "1", cover}));
    CSong media;
    media.source = Utf8ToWide(song);
    CFakeDesktop desktop;
    // The pane has to be built before a row for the media can be added.
    auto pane = std::make_unique<CMainPaneUI>(nullptr, nullptr, false);
    pane->BuildPane();
    CMediaListItemUI* row = pane->AddFileRow(-1, &media);
    ASSERT_NE(row, nullptr);
    {
        CEditMusicDlg dialog(row);
        ASSERT_NE(dialog.Create(nullptr, L"VXMEditMusicDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
        CPaintManagerUI* pm = dialog.GetPaintManager();
        // Two-line lyrics fill the text field before the first shot.
        pm->FindControl(L"IDC_EDIT_LYDRIC")->SetText(L"Under the lamps of the night cafe\nwe played till the morning came");
        EXPECT_GT(Shoot(dialog, "tag_editor_list"), 4u);
        // The fake desktop's file chooser answers with the cover, so clicking the picture button
        // loads it.
        desktop.files.openAnswer = {Utf8ToWide(cover)};
        pm->SendNotify(pm->FindControl(L"IDC_EDIT_IMG"), DUI_MSGTYPE_CLICK);
        // View 1 is the second view, shot after the cover is set.
        dialog.ShowView(1);
        EXPECT_GT(Shoot(dialog, "tag_editor_tags"), 4u);
        dialog.DestroyWindow();
    }
    // The pane is released before the media and the desktop it refers to.
    pane.reset();
}

// The row's editor in both views, shot as <name> and <name>_tags; the
// fields named `empty` show nothing.
void ShootTagEditor(CMediaListItemUI* row, const std::string& name, std::initializer_list<const wchar_t*> empty = {})
{
    ASSERT_NE(row, nullptr);
    CEditMusicDlg dialog(row);
    ASSERT_NE(dialog.Create(nullptr, L"VXMEditMusicDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    EXPECT_GT(Shoot(dialog, name), 4u);
    dialog.ShowView(1);
    EXPECT_GT(Shoot(dialog, name + "_tags"), 4u);
    // Fields are checked after both views have been shot.
    for (const wchar_t* field : empty)
        EXPECT_EQ(dialog.GetPaintManager()->FindControl(field)->GetText(), L"") << name << " " << WideToUtf8(field);
    dialog.DestroyWindow();
}

// In German every label and button of the editor shows its text whole, and
// tags with "&" show as they are. An MP3 as ffmpeg writes it, its tag naming
// the encoder alone, shows every field empty, the year and track too.
TEST(DialogScreenshots, TagEditorInGerman)
{
    ApplySkinImageFolders(kDefaultSkin);
    vxmtest::CTempDir dir;
    const std::string plain = dir.File("Stille Nacht.mp3");
    ASSERT_TRUE(vxmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", plain}));
    CLanguageManager::GetInstance()->SetLang(L"de");
    CSong media, untagged;
    // The ampersands in path and tags must show as is, not as mnemonic marks.
    media.source = L"/home/user/Musik/Rock & Roll.mp3";
    untagged.source = Utf8ToWide(plain);
    CFakeDesktop desktop;
    auto pane = std::make_unique<CMainPaneUI>(nullptr, nullptr, false);
    pane->BuildPane();
    CMediaListItemUI* row = pane->AddFileRow(-1, &media);
    ASSERT_NE(row, nullptr);
    row->SetTags({.title = L"Rock & Roll", .artist = L"Beth Hart & Joe Bonamassa", .album = L"Seesaw",
                  .comment = L"Live aufgenommen in Amsterdam", .genre = L"Blues & Soul", .year = L"2013", .track = L"4",
                  .cover = {}, .lyrics = {}});
    ShootTagEditor(row, "tageditor_de");
    // An ffmpeg MP3 with no tags given; year, track and title must all show empty.
    ShootTagEditor(pane->AddFileRow(-1, &untagged), "tag_editor_empty_de",
                   {L"ID_L_YEAR", L"ID_L_TRACK", L"IDC_EDIT_YEAR", L"IDC_EDIT_TRACK", L"IDC_EDIT_TITLE"});
    pane.reset();
    CLanguageManager::GetInstance()->SetLang(L"en");
}

TEST(DialogScreenshots, ColourChooserWithTransparency)
{
    // The chooser runs its own loop: a timer shoots it, drags the
    // transparency to 128 and presses OK.
    QString percent;
    // The chooser's modal loop blocks, so a timer firing 300 ms later acts inside it.
    QTimer::singleShot(300, [&percent] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* slider = dialog->findChild<QSlider*>(QStringLiteral("transparencySlider"));
        if (slider) slider->setValue(128);
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("transparencyPercent"))) percent = label->text();
        dialog->grab().save(QStringLiteral(VXM_SCREENSHOT_DIR "/colour_chooser.png"));
        dialog->accept();
    });
    CQtColourChooser chooser;
    DWORD chosen = 0;
    ASSERT_TRUE(chooser.ChooseWithTransparency(nullptr, 0x4000D7FF, L"Transparency:", chosen));
    // Only the top byte changes, to 128 from the slider; the other bytes stay as passed in.
    EXPECT_EQ(chosen, 0x8000D7FFu);
    // 128 of 256 is 50%.
    EXPECT_EQ(percent, QStringLiteral("50%"));
}

// The font list drops down as one list with each face once, no higher than
// sixteen rows.
TEST(DialogScreenshots, TheFontListDropsDownWithEachFaceOnce)
{
    ApplySkinImageFolders(kDefaultSkin);
    COptionDlgUI dialog(CVXMSettings::GetInstance());
    ASSERT_NE(dialog.Create(nullptr, L"VXMOptionDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    dialog.SelectTab(5);
    vxmtest::PumpPending();
    auto* fonts = dynamic_cast<CComboUI*>(dialog.GetPaintManager()->FindControl(L"IDC_EDIT_SUB_FONT"));
    // More than 16 fonts are needed so the list has to cap its height.
    ASSERT_TRUE(fonts && fonts->GetCount() > 16);
    std::set<QString> faces;
    EXPECT_TRUE(vxmtest::WithOpenList(*fonts, [&](QListWidget& list) {
        for (int i = 0; i < list.count(); ++i) faces.insert(list.item(i)->text());
        // At most 17 row heights: sixteen rows and room for the frame.
        EXPECT_LE(list.height(), list.visualItemRect(list.item(0)).height() * 17);
        vxmtest::SaveScreen(list, dialog.GetWidget()->frameGeometry().united(list.frameGeometry()),
                            "dialog_options_font_list");
    }));
    // The set keeps each face once, so a shorter set than the list means a duplicate.
    EXPECT_EQ(static_cast<int>(faces.size()), fonts->GetCount()) << "a face is listed twice";
    dialog.DestroyWindow();
    vxmtest::PumpPending();
}

// The code page list in German: the wheel and the keys move through it, 1251
// is chosen with Return and stored by OK; opened again it shows 1251.
TEST(DialogScreenshots, TheCodePageListScrollsByWheelAndKeysAndChoosesCyrillic)
{
    ApplySkinImageFolders(kDefaultSkin);
    CLanguageManager::GetInstance()->SetLang(L"de");
    CVXMSettings settings;
    // Code page 0 makes the list open on row 0.
    settings.SubEncoding = 0;
    COptionDlgUI dialog(&settings);
    ASSERT_NE(dialog.Create(nullptr, L"VXMOptionDlg", WS_POPUP | WS_VISIBLE, 0), nullptr);
    dialog.SelectTab(5);
    vxmtest::PumpPending();
    auto* pages = dynamic_cast<CComboUI*>(dialog.GetPaintManager()->FindControl(L"IDC_COMBO_SUB_ENCODING"));
    ASSERT_TRUE(pages && pages->GetCount() > 40);
    auto inView = [](QListWidget& list) { return list.viewport()->rect().contains(list.visualItemRect(list.currentItem())); };
    EXPECT_TRUE(vxmtest::WithOpenList(*pages, [&](QListWidget& list) {
        EXPECT_EQ(list.currentRow(), 0);
        const QPointF at = QRectF(list.viewport()->rect()).center();
        // A delta of -360 is three wheel notches down, which must scroll the current row out of
        // view.
        QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        EXPECT_FALSE(inView(list)) << "the wheel does not scroll the list";
        // Down is pressed until the current row starts with "1251 ", at most once per row.
        for (int i = 0; i < list.count() && !list.currentItem()->text().startsWith(QStringLiteral("1251 ")); ++i)
            vxmtest::Key(list, Qt::Key_Down);
        EXPECT_TRUE(inView(list)) << "the keys leave the row out of view";
        vxmtest::SaveScreen(list, dialog.GetWidget()->frameGeometry().united(list.frameGeometry()), "codepage_open_de");
        vxmtest::Key(list, Qt::Key_Return);
    }));
    // Return closes the list and shows the chosen entry in German.
    EXPECT_EQ(pages->GetText(), L"1251 (ANSI \u2013 Kyrillisch)");
    // Opened again, the list must show the chosen row.
    EXPECT_TRUE(vxmtest::WithOpenList(*pages, [&](QListWidget& list) { EXPECT_TRUE(inView(list)) << "opened elsewhere"; }));
    // The choice is stored only when ApplyChanges runs.
    ASSERT_TRUE(dialog.ApplyChanges());
    EXPECT_EQ(settings.SubEncoding, 1251);
    dialog.DestroyWindow();
    vxmtest::PumpPending();
    CLanguageManager::GetInstance()->SetLang(L"en");
}

// The subtitle file dialog in German: Qt's own words from the translations
// Qt is installed with, the file types in the program's, the dates German
// and its size, type and date columns as wide as what they show.
TEST(DialogScreenshots, TheSubtitleFileDialogSpeaksGerman)
{
    CLanguageManager::GetInstance()->SetLang(L"de");
    vxmtest::CTempDir dir;
    const std::string subtitles = dir.File("Untertitel \u2013 Urlaub in den Bergen.srt");
    // A 298000-byte file makes a size text the size column must fit.
    std::ofstream(subtitles) << std::string(298000, 'x');
    std::filesystem::create_directory(dir.File("Filme"));
    QStringList words;
    QString date;
    QTimer look;
    // Polled every 20 ms until the chooser is visible and lists at least two rows (the file and
    // the folder).
    look.callOnTimeout([&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* details = chooser ? chooser->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!details || !chooser->isVisible() || details->model()->rowCount(details->rootIndex()) < 2) return;
        look.stop();
        words << chooser->windowTitle() << chooser->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text()
              << chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->text();
        auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < types->count(); ++i) words << types->itemText(i);
        QHeaderView* heads = details->header();
        const QAbstractItemView* view = details;
        // Columns from 1 on (size, type, date) must be at least as wide as both their contents and
        // their header.
        for (int column = 1; column < heads->count(); ++column)
            EXPECT_GE(heads->sectionSize(column), std::max(view->sizeHintForColumn(column), heads->sectionSizeHint(column)))
                << heads->model()->headerData(column, Qt::Horizontal).toString().toStdString() << " is cut";
        for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row) {
            const QModelIndex name = details->model()->index(row, 0, details->rootIndex());
            // Column 3 holds the date of the .srt file.
            if (name.data().toString().endsWith(QStringLiteral(".srt"))) date = name.siblingAtColumn(3).data().toString();
        }
        chooser->grab().save(QStringLiteral(VXM_SCREENSHOT_DIR "/file_dialog_columns_de.png"));
        chooser->reject();
    });
    look.start(20);
    CFileRequest request;
    request.folder = Utf8ToWide(dir.Path());
    request.filters = SubtitleFileFilters();
    // The chooser is rejected, so no file comes back.
    EXPECT_TRUE(CQtFileChooser().OpenFiles(request).empty());
    const QDateTime written = QFileInfo(QString::fromStdString(subtitles)).lastModified();
    // The German date form is day.month.two-digit year with hours and minutes.
    EXPECT_EQ(date, written.toString(QStringLiteral("dd.MM.yy HH:mm")));
    CLanguageManager::GetInstance()->SetLang(L"en");
    // The words are joined with '|' in the order they were collected.
    EXPECT_EQ(words.join(QLatin1Char('|')).toStdString(),
              "\u00d6ffnen|Suchen in:|Abbrechen|Untertiteldateien (*.srt *.ssa *.ass)|Alle Dateien [*.*] (*.*)");
}

// The output folder before the first conversion does not exist yet: the
// folder chooser starts at the nearest folder above it, where a new folder
// can be made.
TEST(DialogScreenshots, TheFolderChooserStartsAtTheNearestFolderThereAndCanMakeOne)
{
    vxmtest::CTempDir dir;
    // Neither folder exists yet, and the first has an accented name.
    const std::string missing = dir.File("Vidéos/Vexmora Professional");
    QString startedIn;
    bool canMake = false;
    QTimer look;
    look.callOnTimeout([&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible()) return;
        look.stop();
        startedIn = chooser->directory().absolutePath();
        if (auto* make = chooser->findChild<QToolButton*>(QStringLiteral("newFolderButton"))) {
            canMake = make->isEnabled();
            // Clicking New Folder makes one folder inside the start folder, which the count below
            // finds.
            make->click();
        }
        chooser->reject();
    });
    look.start(20);
    CQtFileChooser files;
    // A rejected chooser returns an empty path.
    EXPECT_EQ(files.ChooseFolder(nullptr, L"Please select the output folder :", Utf8ToWide(missing)), L"");
    EXPECT_EQ(startedIn.toStdString(), dir.Path());
    EXPECT_TRUE(canMake);
    size_t made = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) made += entry.is_directory();
    EXPECT_EQ(made, 1u) << "no folder was made";
}

// Several files picked at once, one with a double quote in its name: the
// dialog writes them into its name field as "a" "b" and closes with both.
TEST(DialogScreenshots, SeveralFilesOneWithAQuoteInItsNameAreChosenTogether)
{
    vxmtest::CTempDir dir;
    // One name has a double quote, a leading dash and non-ASCII letters.
    const std::string quoted = dir.File("-l\u00e0 'live\" \u6771\u4eac.mp4");
    const std::string plain = dir.File("Caf\u00e9.mp4");
    for (const std::string& file : {quoted, plain}) std::ofstream(file) << "x";
    bool closedByOpen = false;
    QTimer look;
    look.callOnTimeout([&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible()) return;
        look.stop();
        auto* field = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (field && buttons && buttons->button(QDialogButtonBox::Open)) {
            // Both names are typed in quotes, separated by a space.
            field->setText(QStringLiteral("\"%1\" \"%2\"")
                               .arg(QString::fromStdString(std::filesystem::path(quoted).filename().string()),
                                    QString::fromStdString(std::filesystem::path(plain).filename().string())));
            buttons->button(QDialogButtonBox::Open)->click();
            // Whether the dialog closed is read right after the click.
            closedByOpen = !chooser->isVisible();
        }
        // A chooser still open is rejected, so the test cannot hang.
        if (chooser->isVisible()) chooser->reject();
    });
    look.start(20);
    CFileRequest request;
    request.title = L"Add Video Files";
    request.folder = Utf8ToWide(dir.Path());
    request.filters = ParseFileFilters(L"All Files (*.*)|*.*|");
    request.multiSelect = true;
    const std::vector<std::wstring> chosen = CQtFileChooser().OpenFiles(request);
    EXPECT_TRUE(closedByOpen) << "the dialog refused the two names";
    // The files come back in the order they were typed.
    EXPECT_EQ(chosen, (std::vector<std::wstring>{Utf8ToWide(quoted), Utf8ToWide(plain)}));
}
