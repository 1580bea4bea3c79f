// The main window as a person sizes it and switches its language, under a
// window manager: every caption button at the smallest size the window
// allows; the right column's names whole once the window is maximised; no
// tooltip left over from a button that changed; every page, the media
// manager unfolded, back in English after German. Screenshots go to the build's screenshot folder.
#include "MainPaneUI.h"
#include "MainFrameCommands.h"
#include "MediaListUI.h"
#include "ProfileSettingsPaneUI.h"
#include "PropListItemUI.h"
#include "VXMMainFrameWnd.h"
#include "VXMMediaExports.h"
#include "VXMSettings.h"
#include "platform/text.h"
#include "support/fake_media.h"
#include "support/language_texts.h"
#include "support/live_stream.h"
#include "support/main_window_environment.h"
#include "support/skin_check.h"
#include "support/tag_files.h"
#include "ui/UILanguage.h"
#include "ui/UIMenu.h"
#include "ui/UITimeEdit.h"
#include "OpenList.h"
#include "wm_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vxmtest;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// A file whose conversion state the test sets.
class CStateMedia : public CSampleMedia {
public:
    using CSampleMedia::CSampleMedia;
    int GetConvertState() override { return state; }
    int state = 0;
};

class CMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main window of the test before ended the loops it ran in.
        ResetUIQuit();
        CVXMSettings::GetInstance()->LangID = L"en";
        window = new CVXMMainFrameWnd(L"");
        ASSERT_NE(window->Create(nullptr, L"Vexmora Professional", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1024, 655),
                  nullptr);
        window->ShowWindow(true);
        main = window->GetWidget();
        pane = dynamic_cast<CMainPaneUI*>(window->GetMainPane());
        ASSERT_NE(pane, nullptr);
        for (CStateMedia* m : {&video, &music, &done}) pane->AddMedia(m, -1, 0);
        pane->OnConversionStarted(&video);
        pane->SetProgress(&video, 420);
        done.state = -1;
        if (CMediaListItemUI* row = pane->GetMediaList()->FindItem(&done)) row->UpdateStatus();
        pane->GetMediaList()->SelectItem(0);
        ASSERT_TRUE(WaitFor("the main window on the screen",
                            [this] { return main->isActiveWindow() && ShownOnScreen(main); }));
    }
    void TearDown() override
    {
        CLanguageManager::GetInstance()->SetLang(L"en");
        CVXMSettings::GetInstance()->ShowMM = 0;
        pane->GetMediaList()->RemoveAll();
        window->DestroyWindow();
        PumpPending();
    }

    CControlUI* Find(const wchar_t* name) { return window->GetPaintManager()->FindControl(name); }
    // The fixture's rows give way to one of the file as the engine probes it.
    CMediaListItemUI* ProbedRow(const std::string& path)
    {
        pane->GetMediaList()->RemoveAll();
        IVXMMedia* media = CreateVXMMediaObject(nullptr);
        media->SetSourcePath(Utf8ToWide(path));
        EXPECT_GE(media->Probe(), 0) << path;
        pane->AddMedia(media, -1, 0);
        return pane->GetMediaList()->FindItem(media);
    }
    CComboUI* Combo(CMediaListItemUI* row, const wchar_t* name)
    {
        return dynamic_cast<CComboUI*>(window->GetPaintManager()->FindSubControlByName(row, name));
    }
    // The combo's list open on the screen, looked at and shot with the combo.
    void ShootOpenList(CComboUI* combo, const std::string& name, const std::function<void(QListWidget&)>& look)
    {
        ASSERT_TRUE(WaitFor("the row on the screen", [&] { return ShownOnScreen(main); }));
        EXPECT_TRUE(WithOpenList(*combo, [&](QListWidget& list) {
            look(list);
            const QRect box = ToQRect(combo->GetPos()).translated(main->mapToGlobal(QPoint(0, 0)));
            SaveScreen(list, box.united(list.frameGeometry()).adjusted(-240, -40, 40, 20), name.c_str());
        }));
    }
    void Save(const std::string& name)
    {
        PumpPending();
        EXPECT_TRUE(main->grab().save(QString::fromStdString(std::string(VXM_SCREENSHOT_DIR) + "/" + name + ".png")));
    }
    // Every page as it is now, one below the other; the convert page last
    // selected.
    void SavePages(const std::string& name)
    {
        std::vector<QImage> pages;
        for (int page : {0, 1, 2}) {
            window->SelectPage(page);
            ASSERT_TRUE(
                WaitFor("page " + std::to_string(page) + " on the screen", [&] { return ShownOnScreen(main); }));
            pages.push_back(main->grab().toImage());
        }
        window->SelectPage(0);
        QImage all(pages[0].width(), pages[0].height() * 3, QImage::Format_RGB32);
        QPainter painter(&all);
        for (int i = 0; i < 3; ++i) painter.drawImage(0, i * pages[0].height(), pages[i]);
        painter.end();
        EXPECT_TRUE(all.save(QString::fromStdString(std::string(VXM_SCREENSHOT_DIR) + "/" + name + ".png")));
    }
    // The names of the settings pane that do not show whole.
    std::vector<std::string> CutNames()
    {
        std::vector<std::string> cut;
        auto* settings = dynamic_cast<CProfileSettingsPaneUI*>(pane->GetProfileSettingsPane());
        for (int row = 0; settings && row < CProfileSettingsPaneUI::kRowCount; ++row) {
            CPropListItemUI* item = settings->GetRow(static_cast<CProfileSettingsPaneUI::ERow>(row));
            if (item && item->IsVisible() && item->GetNameLabel() && item->GetNameLabel()->IsTextCut())
                cut.push_back(WideToUtf8(item->GetNameText()));
        }
        return cut;
    }
    // The language menu's entry of that language.
    UINT LanguageCommand(const std::wstring& name)
    {
        for (UINT id = ID_LANGUAGE_AUTO + 1; id < ID_LANGUAGE_AUTO + 20; ++id)
            if (window->GetMenus()->GetItemText(id, EMenuBy::Command) == name) return id;
        ADD_FAILURE() << "no language " << WideToUtf8(name) << " in the menu";
        return 0;
    }

    CStateMedia video{L"A holiday video filmed high up in the mountains at sunrise", true};
    CStateMedia music{L"Symphony No. 9 in D minor (live recording)", false};
    CStateMedia done{L"Café déjà vu", true};
    CVXMMainFrameWnd* window = nullptr;
    QWidget* main = nullptr;
    CMainPaneUI* pane = nullptr;
};

TEST_F(CMainWindow, EveryCaptionButtonShowsAtTheSmallestSizeAndTheRightColumnGrowsWhenMaximised)
{
    // Smaller than the skin allows: the window stays at its minimum.
    Xdotool({"windowsize", std::to_string(main->winId()), "600", "400"});
    ASSERT_TRUE(WaitFor("the smallest size", [&] { return main->width() == 760 && main->height() == 480; }));
    window->GetPaintManager()->UpdateLayout();
    const RECT tabs = Find(L"ID_OVERLAPBUTTON_CONVERT")->GetPos();
    for (const wchar_t* name : {L"ID_BTN_OPTIONS", L"ID_BTN_MENU_HELP", L"ID_BTN_MENU_MAIN", L"ID_BTN_MINIMIZE_WINDOW",
                                L"ID_BTN_MAXIMIZE_WINDOW", L"ID_BTN_CLOSE_WINDOW"}) {
        CControlUI* button = Find(name);
        ASSERT_NE(button, nullptr);
        const RECT rc = button->GetPos();
        EXPECT_TRUE(button->IsVisible()) << WideToUtf8(name);
        EXPECT_GE(rc.left, tabs.right) << WideToUtf8(name);
        EXPECT_LE(rc.right, main->width()) << WideToUtf8(name);
        EXPECT_EQ(rc.right - rc.left, button->GetFixedWidth()) << WideToUtf8(name);
    }
    // The product's name is cut short there, and says itself whole on the mouse.
    EXPECT_EQ(Find(L"ID_LABEL_MAIN_VEXMORA_PROFESSIONAL")->GetHoverTip(), L"Vexmora Professional");
    ShownOnScreen(main);
    Save("main_min_size");
    // The media manager unfolded there widens the window by its column: the
    // list keeps its Convert button whole. Folded again, the window may be
    // as small as before.
    const RECT arrow = Find(L"ID_BTN_SHOW_LEFT")->GetPos();
    const QPoint at = main->mapToGlobal(QPoint((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2));
    Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    ASSERT_TRUE(WaitFor("the media manager", [&] { return Find(L"ID_LAYOUT_MEDIA_MAN")->IsVisible(); }));
    ASSERT_TRUE(WaitFor("the window widened by the media manager", [&] { return main->width() >= 760 + 200; }));
    window->GetPaintManager()->UpdateLayout();
    const RECT convert = Find(L"ID_BTN_CONVERT")->GetPos();
    EXPECT_EQ(convert.right - convert.left, 124);
    EXPECT_LE(convert.right, Find(L"ID_LAYOUT_RIGHT")->GetPos().left);
    ASSERT_TRUE(WaitFor("the unfolded window on the screen", [&] { return ShownOnScreen(main); }));
    Save("main_min_size_media_manager");
    const RECT fold = Find(L"ID_BTN_HIDE_LEFT")->GetPos();
    const QPoint back = main->mapToGlobal(QPoint((fold.left + fold.right) / 2, (fold.top + fold.bottom) / 2));
    Xdotool({"mousemove", std::to_string(back.x()), std::to_string(back.y()), "click", "1"});
    ASSERT_TRUE(WaitFor("the media manager folded", [&] { return !Find(L"ID_LAYOUT_MEDIA_MAN")->IsVisible(); }));
    // The window manager keeps a size the window's minimum refused when the
    // resize comes first: the resize waits for the smaller minimum.
    ASSERT_TRUE(WaitFor("the smallest minimum on the X server", [&] { return MinimumWidthOnServer(main) == 760; }));
    Xdotool({"windowsize", std::to_string(main->winId()), "600", "400"});
    ASSERT_TRUE(WaitFor("the smallest size again", [&] { return main->width() == 760; }));

    // The mouse rests on Maximize until its tooltip shows; the click maximises,
    // and no tooltip is left naming the button that went.
    const RECT maximize = Find(L"ID_BTN_MAXIMIZE_WINDOW")->GetPos();
    const QPoint over = main->mapToGlobal(QPoint((maximize.left + maximize.right) / 2, (maximize.top + maximize.bottom) / 2));
    Xdotool({"mousemove", std::to_string(over.x()), std::to_string(over.y())});
    ASSERT_TRUE(WaitFor("the Maximize tooltip",
                        [] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Maximize"); }));
    Xdotool({"click", "1"});
    ASSERT_TRUE(WaitFor("the maximised window", [&] { return main->isMaximized() && main->width() > 1024; }));
    ASSERT_TRUE(WaitFor("the Restore button", [&] { return Find(L"ID_BTN_RESTORE_WINDOW")->IsVisible(); }));
    EXPECT_FALSE(Find(L"ID_BTN_MAXIMIZE_WINDOW")->IsVisible());
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Maximize"));
    window->GetPaintManager()->UpdateLayout();
    EXPECT_GT(Find(L"ID_LAYOUT_RIGHT")->GetWidth(), 260);
    EXPECT_TRUE(CutNames().empty()) << Joined(CutNames());
    EXPECT_TRUE(CheckLayout(*window->GetPaintManager()).empty()) << Joined(CheckLayout(*window->GetPaintManager()));
    Xdotool({"mousemove", "0", "0"});
    ASSERT_TRUE(WaitFor("the maximised window on the screen", [&] { return ShownOnScreen(main); }));
    Save("main_maximised");
}

TEST_F(CMainWindow, NamesOfTheSettingsShowWholeAtTheDesignSizeInEnglishAndGerman)
{
    for (const wchar_t* lang : {L"English", L"Deutsch"}) {
        window->OnCommand(LanguageCommand(lang));
        window->GetPaintManager()->UpdateLayout();
        EXPECT_TRUE(CutNames().empty()) << WideToUtf8(lang) << Joined(CutNames());
    }
}

TEST_F(CMainWindow, EveryPageShowsGermanAfterTheSwitchAndEnglishAfterTheSwitchBack)
{
    const CTextsOfLanguages texts = ReadTextsOfLanguages();
    ASSERT_GT(texts.englishOnly.size(), 300u);
    ASSERT_GT(texts.germanOnly.size(), 300u);
    // The media manager unfolded as a person does it, by its arrow.
    const RECT arrow = Find(L"ID_BTN_SHOW_LEFT")->GetPos();
    const QPoint at = main->mapToGlobal(QPoint((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2));
    Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    ASSERT_TRUE(WaitFor("the media manager", [&] { return Find(L"ID_LAYOUT_MEDIA_MAN")->IsVisible(); }));
    pane->ShowProfileWnd();
    CWindowWnd* chooser = pane->GetProfileWnd();
    ASSERT_NE(chooser, nullptr);
    auto shown = [&](const std::set<std::wstring>& wrong) {
        std::vector<std::string> found = ControlsShowing(*window->GetPaintManager(), wrong);
        for (const std::string& s : ControlsShowing(*chooser->GetPaintManager(), wrong)) found.push_back("chooser " + s);
        return found;
    };

    window->OnCommand(LanguageCommand(L"Deutsch"));
    EXPECT_TRUE(shown(texts.englishOnly).empty()) << "English left in German:" << Joined(shown(texts.englishOnly));
    // The longer German texts fit every page, the player's play list shown.
    Find(L"ID_LAYOUT_PLAYER_PLAYLIST")->SetVisible(true);
    for (int page : {0, 1, 2}) {
        window->SelectPage(page);
        window->GetPaintManager()->UpdateLayout();
        const std::vector<std::string> problems = CheckLayout(*window->GetPaintManager());
        EXPECT_TRUE(problems.empty()) << "page " << page << " in German:" << Joined(problems);
    }
    chooser->ShowWindow(false);
    SavePages("german_pages");
    window->OnCommand(LanguageCommand(L"English"));
    EXPECT_TRUE(shown(texts.germanOnly).empty()) << "German left in English:" << Joined(shown(texts.germanOnly));
    SavePages("english_after_german");
}

// A row of an MKV in the German window: its tracks listed with the titles
// the file gives them on one line, a long one cut and whole on the mouse (the
// open list kept as screenshots), no bit rate where the file states none; its
// trim and crop dialogs German, Qt's words and the editor's alike, each title whole.
TEST_F(CMainWindow, AnMkvsRowListsItsTracksWithTheirTitlesAndItsEditorsSpeakGerman)
{
    CTempDir dir;
    std::ofstream(dir.File("de.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nHallo\n";
    const std::string mkv = dir.File("Reise nach Köln.mkv");
    std::string title;
    while (title.size() < 4000) title += "Kommentar des Regisseurs zur Fassung von 1987, ";
    title.resize(4000);
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:duration=1", "-f", "lavfi", "-i", "sine=d=1",
                           "-i", dir.File("de.srt"), "-map", "0", "-map", "1", "-map", "1", "-map", "2", "-map", "2",
                           "-c:v", "mpeg4", "-c:a", "libvorbis", "-metadata:s:a:1", "language=eng", "-metadata:s:a:1",
                           "title=Commentary", "-metadata:s:s", "language=ger", "-metadata:s:s:0",
                           "title=Deutsch\n\x01" "f\u00fcr\tH\u00f6rende", "-metadata:s:s:1", "title=" + title, mkv}));
    window->OnCommand(LanguageCommand(L"Deutsch"));
    CMediaListItemUI* row = ProbedRow(mkv);
    ASSERT_NE(row, nullptr);
    CComboUI *audio = Combo(row, L"ID_COMBO_AUDIO_TRACK"), *subtitles = Combo(row, L"ID_COMBO_SUBTITLE");
    ASSERT_TRUE(audio && subtitles);
    EXPECT_EQ(audio->GetItemAt(1)->GetText(), L"VORBIS 44 KHz 1 CH (eng) \u2013 Commentary");
    EXPECT_EQ(subtitles->GetItemAt(0)->GetText(), L"Untertitel 1 (ger, ASS, Standard) \u2013 Deutsch f\u00fcr H\u00f6rende");
    EXPECT_EQ(subtitles->GetItemAt(1)->GetText(),
              L"Untertitel 2 (ger, ASS) \u2013 Kommentar des Regisseurs zur Fassung von 1987, Kommentar des\u2026");
    ShootOpenList(subtitles, "tracks_titles", [&](QListWidget& list) { EXPECT_LT(list.width(), main->width()); });
    EXPECT_TRUE(WithOpenList(*subtitles, [&](QListWidget& list) {
        const QPoint over = list.viewport()->mapToGlobal(list.visualItemRect(list.item(1)).center());
        Xdotool({"mousemove", std::to_string(over.x()), std::to_string(over.y())});
        const QString whole = QString::fromStdString(title + "</p>");
        WaitFor("the whole title on the mouse", [&] { return QToolTip::isVisible() && QToolTip::text().endsWith(whole); });
        SaveScreen(list, QRect(list.frameGeometry().left(), 0, 900, list.frameGeometry().bottom() + 20), "tracks_title_tip");
    }));

    // The editors, each shot from the screen with its title bar, side by side.
    QImage both(1000, 300, QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    QStringList words;
    for (const char* name : {"PrismelClipDialog", "PrismelCropDialog"}) {
        QTimer::singleShot(0, [&, name] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!WaitFor(name, [&] {
                    dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    return dialog && dialog->objectName() == QLatin1String(name) && ShownOnScreen(dialog);
                })) {
                Xdotool({"key", "Escape"});
                return;
            }
            const QRect frame = dialog->frameGeometry();
            painter.drawPixmap(words.isEmpty() ? 0 : 500, 0,
                               QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()));
            words << dialog->windowTitle();
            for (auto* button : dialog->findChildren<QPushButton*>()) words << button->text();
            for (auto* effects : dialog->findChildren<QComboBox*>())
                for (int i = 0; i < effects->count(); ++i) words << effects->itemText(i);
            Xdotool({"key", "Escape"});
        });
        if (std::string(name) == "PrismelClipDialog") row->ShowClipDialog();
        else row->ShowEffectDialog();
    }
    painter.end();
    both.save(QStringLiteral(VXM_SCREENSHOT_DIR "/trim_crop_de.png"));
    EXPECT_EQ(words.join(QLatin1Char('|')).toStdString(),
              "Zuschneiden|OK|Abbrechen|Bildausschnitt und Effekt|OK|Abbrechen|Keiner|Graustufen|Alter Film|Negativ|"
              "Kanten|Weichzeichnen|Sch\u00e4rfen|Vignette|Spiegeln|Warm|Kalt");
    pane->GetMediaList()->RemoveItem(row);  // releases the media
}

// A capture's subtitle combo, open: each track says what it is; its
// scrambled sound and teletext say so and cannot be chosen.
TEST_F(CMainWindow, ACapturesSubtitleTracksSayWhatTheyAre)
{
    CTempDir dir;
    const std::string clip = dir.File("clip.mkv"), capture = dir.File("Aufnahme vom 3. M\u00e4rz.ts");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:duration=1", "-f", "lavfi", "-i", "sine=d=1",
                           "-map", "0", "-map", "1", "-map", "1", "-c:v", "libx264", "-c:a", "flac", clip}));
    // Picture 0x100, sounds 0x101 and 0x102, teletext 0x103.
    ASSERT_TRUE(MakeBroadcastCapture(capture, clip) && ScrambleTransportPackets(capture, {0x102, 0x103}));
    CMediaListItemUI* row = ProbedRow(capture);
    ASSERT_NE(row, nullptr);
    CComboUI* audio = Combo(row, L"ID_COMBO_AUDIO_TRACK");
    EXPECT_EQ(audio->GetCurSel(), 0);
    EXPECT_EQ(audio->GetItemAt(1)->GetText(), L"MP3 (encrypted)");  // as libavformat guesses it
    EXPECT_FALSE(audio->GetItemAt(1)->IsEnabled());
    ShootOpenList(Combo(row, L"ID_COMBO_SUBTITLE"), "tracks_kinds", [](QListWidget& list) {
        EXPECT_TRUE(list.item(0)->text().endsWith(", encrypted)")) << list.item(0)->text().toStdString();
        EXPECT_FALSE(list.item(0)->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(list.item(1)->text().toStdString(), "Subtitle 2 (eng, DVB subtitles, hearing impaired)");
    });
    pane->GetMediaList()->RemoveItem(row);  // releases the media
}

// Joined before its rows came, the list's first row and its settings show
// the joined output's length: the pieces of one recording last as long as
// the recording, not their lengths summed; the main menu offers Join All,
// Unjoin All and Start Converting only with rows.
TEST_F(CMainWindow, RowsThatComeInJoinModeAddUpOnTheFirstRowAndItsSettings)
{
    CMenu* menu = window->GetMenus()->GetSubMenu(MENU_MAIN);
    auto offered = [&] {
        SendMessage(window->GetHWND(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        return std::vector<bool>{menu->IsEnabled(ID_JOIN_ALL), menu->IsEnabled(ID_UNJOIN_ALL),
                                 menu->IsEnabled(ID_START_CONVERTING)};
    };
    CTempDir dir;
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=18", "-f", "lavfi", "-i",
                           "sine=duration=18", "-c:v", "libx264", "-g", "25", "-c:a", "aac", "-f", "segment",
                           "-segment_time", "6", dir.File("Straße %d.ts")}));
    pane->GetMediaList()->RemoveAll();  // the fixture's rows
    window->OnCommand(ID_JOIN_ALL);
    EXPECT_EQ(offered(), (std::vector<bool>{false, false, false}));
    long long sum = 0;
    for (int i = 0; i < 3; ++i) {
        IVXMMedia* media = CreateVXMMediaObject(nullptr);
        media->SetSourcePath(Utf8ToWide(dir.File("Straße " + std::to_string(i) + ".ts")));
        ASSERT_GE(media->Probe(), 0);
        sum += media->GetClipLength();
        pane->AddMedia(media, -1, 0);
    }
    EXPECT_GT(sum, 18100);  // as Debian's ffprobe reads them: 6.02 + 6.08 + 6.06 s
    // The length of the recording they were cut from.
    const std::string recording =
        "concat:" + dir.File("Straße 0.ts") + "|" + dir.File("Straße 1.ts") + "|" + dir.File("Straße 2.ts");
    const int whole = static_cast<int>(std::atof(ProbedLength(recording).c_str()) * 1000);
    CMediaListItemUI* head = pane->GetMediaList()->GetMediaItem(0);
    EXPECT_EQ(window->GetPaintManager()->FindSubControlByName(head, L"ID_LABEL_MEDIA_DURATION")->GetText(),
              FormatTime(whole));
    pane->GetMediaList()->SelectItem(0);
    auto* settings = dynamic_cast<CProfileSettingsPaneUI*>(pane->GetProfileSettingsPane());
    EXPECT_NEAR(settings->GetRow(CProfileSettingsPaneUI::kDuration)->GetTime(), whole, 50);
    EXPECT_NEAR(settings->GetRow(CProfileSettingsPaneUI::kEnd)->GetTime(), whole, 50);
    EXPECT_EQ(offered(), (std::vector<bool>{false, true, true}));
    WaitFor("the joined rows on the screen", [&] { return ShownOnScreen(main); });
    Save("join_head_row");
    window->OnCommand(ID_LIST_REMOVE_ALL);  // releases the media
}

// "Join Selected Files" of a clip and a live stream: the window keeps
// drawing while it runs, the first row shows its progress, and Stop
// Converting ends it with nothing left.
TEST_F(CMainWindow, JoinSelectedLetsTheWindowDrawAndItsStopLeavesNothing)
{
    CTempDir dir;
    CLiveStream live(dir.File("東京 live.ts"), 20);
    ASSERT_TRUE(MakeLiveClip(dir.File("Café.ts"), 1) && live.IsUp());
    CMediaListUI* list = pane->GetMediaList();
    list->RemoveAll();  // the fixture's rows
    pane->RefreshConvertButton();  // none converts now
    for (const auto& [name, ms] : {std::pair{"Café.ts", 1000}, std::pair{"東京 live.ts", 19000}}) {
        IVXMMedia* media = CreateVXMMediaObject(nullptr);
        media->SetSourcePath(Utf8ToWide(dir.File(name)));
        media->SetDuration(ms);
        list->AddMedia(media, EMediaRowKind::File, false);
    }
    list->SelectItem(0);
    list->SelectMultiItem(1);
    std::wstring& output = CVXMSettings::GetInstance()->OutputFolder;
    const std::wstring kept = output;  // a program a later test starts reads the settings
    output = Utf8ToWide(dir.File("out"));

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    window->OnCommand(ID_JOIN_SELECTED);
    const int atStart = ticks;
    CMediaListItemUI* row = list->GetMediaItem(0);
    auto* bar = static_cast<CProgressUI*>(window->GetPaintManager()->FindSubControlByName(row, L"ID_PROGRESS_ITEM_CONVERT"));
    WaitFor("the join's progress", [&] { return bar->GetValue() > 0 || !list->IsJoining(); });
    EXPECT_TRUE(list->IsJoining());
    EXPECT_FALSE(Find(L"ID_BTN_CONVERT")->IsEnabled());  // a conversion meanwhile would wait on the join
    EXPECT_GT(ticks, atStart + 10);
    EXPECT_LT(bar->GetValue(), 500);
    WaitFor("the joining row on the screen", [&] { return ShownOnScreen(main); });
    Save("join_selected_running");

    window->OnCommand(ID_STOP_CONVERTING);
    WaitFor("the stopped join", [&] { return !list->IsJoining() && !row->IsStopping(); });
    EXPECT_EQ(row->GetStatusText(), CLanguageManager::GetInstance()->LoadStringW(170));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("out/Join")));
    EXPECT_TRUE(Find(L"ID_BTN_CONVERT")->IsEnabled());
    output = kept;
    window->OnCommand(ID_LIST_REMOVE_ALL);  // releases the media
}

}  // namespace
