// Convert all and the queue behind it: how many rows start at once, which
// row starts when a job ends, and when the batch is over.
#include "pane_fakes.h"

#include "MainPaneUI.h"
#include "MediaListUI.h"
#include "VXMMediaBase.h"
#include "VXMSettings.h"
#include "platform/text.h"
#include "ui/UILanguage.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// A pane without a window: the completion actions are counted.
class CCountingPane : public CMainPaneUI {
public:
    // The pane is built with no window; OnAllJobsFinished counts each completion and still
    // forwards it, so the base completion runs as usual.
    CCountingPane() : CMainPaneUI(nullptr, nullptr, false) {}
    void OnAllJobsFinished(CMediaListItemUI* row, int exitCode) override
    {
        ++completions;
        CMainPaneUI::OnAllJobsFinished(row, exitCode);
    }
    int completions = 0;
};

class CQueueTest : public ::testing::Test {
protected:
    // The settings object is shared, so each field these tests depend on is reset here. One task
    // runs at a time unless a test raises it, and shutdown and opening the output folder stay off.
    void SetUp() override
    {
        settings = CVXMSettings::GetInstance();
        settings->SimConversionTasks = 1;
        settings->UseNVidiaCUDA = 0;
        settings->ShutdownFlag = 0;
        settings->OpenOutputFolderAfterConvertingFinished = 0;
        pane = std::make_unique<CCountingPane>();
        pane->BuildPane();
        list = pane->GetMediaList();
        ASSERT_NE(list, nullptr);
        list->SetCurrentProfile(&avi);
        // The converter stub records every start attempt by title, refused ones included, and
        // returns false for titles in refused; a started media gets state 1, which End clears.
        list->SetConverter([this](IVXMMedia* media, IProfile*) {
            auto* m = static_cast<CQueueMedia*>(media);
            starts.push_back(m->title);
            if (refused.count(m->title)) return false;
            m->state = 1;
            return true;
        });
    }
    // Members are destroyed in reverse order, so media would go before pane; resetting pane here
    // removes the rows while the media they point to still exist.
    void TearDown() override { pane.reset(); }

    // File rows come checked.
    void AddRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Titles follow the count of media so far (m0, m1, ...), so numbering carries on
            // across calls and matches list indexes.
            media.push_back(std::make_unique<CQueueMedia>(L"m" + std::to_wstring(media.size())));
            ASSERT_NE(pane->AddFileRow(-1, media.back().get()), nullptr);
        }
    }
    // The engine reports the end of a row's job.
    void End(int index, int code)
    {
        // The state set at start is cleared before the end is reported, as when a job has really
        // stopped.
        media[index]->state = 0;
        pane->OnJobFinished(media[index].get(), code);
    }
    VXM_ITEM_STATUS Status(int index) { return list->GetMediaItem(index)->GetStatus(); }

    CVXMSettings* settings = nullptr;
    std::unique_ptr<CCountingPane> pane;
    CMediaListUI* list = nullptr;
    CExtProfile avi{L"avi"};
    // The media are held by unique_ptr, so their addresses stay fixed for the rows as the vector
    // grows.
    std::vector<std::unique_ptr<CQueueMedia>> media;
    std::vector<std::wstring> starts;
    std::set<std::wstring> refused;
};

// With two tasks and five rows, m0 and m1 start and the rest wait. Each ended job starts the next
// waiting row in list order, whichever job ended (End(1) starts m2). At the end there is one
// completion, and every row is done and unchecked.
TEST_F(CQueueTest, TwoTasksWithFiveRowsStartTwoThenOnePerFinishedJobInListOrder)
{
    settings->SimConversionTasks = 2;
    AddRows(5);
    EXPECT_TRUE(pane->ConvertAll());
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m1"}));
    for (int i = 2; i < 5; ++i) EXPECT_EQ(Status(i), ITEM_STATUS_QUEUED) << i;

    End(1, 0);
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m1", L"m2"}));
    End(0, 0);
    EXPECT_EQ(starts.back(), L"m3");
    End(2, 0);
    EXPECT_EQ(starts.back(), L"m4");
    EXPECT_EQ(starts.size(), 5u);
    End(3, 0);
    End(4, 0);
    EXPECT_EQ(starts.size(), 5u);
    EXPECT_EQ(pane->completions, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Status(i), ITEM_STATUS_DONE) << i;
        EXPECT_FALSE(list->GetMediaItem(i)->IsChecked()) << i;
    }
}

// An unchecked row is never queued and keeps ITEM_STATUS_NONE.
TEST_F(CQueueTest, UncheckedRowsAreLeftOut)
{
    AddRows(3);
    list->GetMediaItem(1)->SetChecked(false);
    pane->ConvertAll();
    End(0, 0);
    End(2, 0);
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m2"}));
    EXPECT_EQ(Status(1), ITEM_STATUS_NONE);
}

// Exit code -1 marks the row failed and leaves it checked. It is not retried, and the batch still
// completes once.
TEST_F(CQueueTest, AFailedRowStaysCheckedAndIsNeverStartedAgain)
{
    AddRows(3);
    pane->ConvertAll();
    End(0, -1);
    EXPECT_EQ(Status(0), ITEM_STATUS_FAILED);
    EXPECT_TRUE(list->GetMediaItem(0)->IsChecked());
    End(1, 0);
    End(2, 0);
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m1", L"m2"}));
    EXPECT_EQ(pane->completions, 1);
}

// A media whose engine half holds why its conversion failed.
class CFailingMedia : public CQueueMedia, public CVXMMediaBase {
public:
    using CQueueMedia::CQueueMedia;
};

// The reason is the tool's own, or a fault the program words in the user's
// language, naming the user's file (the output, a part, the Temp folder).
TEST_F(CQueueTest, AFailedRowShowsTheToolsReasonOnItsStatusUntilItRunsAgain)
{
    const std::wstring tool = L"clip.mp4: Invalid data found when processing input";
    const std::wstring output = L"/media/usb/Caf\u00e9 \u6771\u4eac.mp4", temp = L"/home/anna/Videos/Temp",
                       part = L"/home/anna/Videos/Caf\u00e9 2.mp4";
    // Each case pairs a fault code and its subject with the tooltip expected in each language;
    // VXM_FAULT_NONE shows the tool's own text in both.
    struct CRow {
        int fault;
        std::wstring subject, english, german;
    };
    const CRow rows[] = {
        {VXM_FAULT_NONE, L"", tool, tool},
        {VXM_FAULT_NO_ROOM, output,
         L"There is no room left for " + output + L": its drive is full, or takes no file this large.",
         L"F\u00fcr " + output + L" ist kein Platz mehr: Das Laufwerk ist voll oder nimmt keine so gro\u00dfe Datei auf."},
        {VXM_FAULT_JOIN_LIST, temp,
         L"The list of the parts to join cannot be written in the temporary folder " + temp +
             L": it is full or cannot be written to.",
         L"Die Liste der zu verbindenden Teile kann nicht in den tempor\u00e4ren Ordner " + temp +
             L" geschrieben werden: Er ist voll oder schreibgesch\u00fctzt."},
        {VXM_FAULT_INPUT_GONE, part, L"The source file " + part + L" is no longer there.",
         L"Die Quelldatei " + part + L" ist nicht mehr vorhanden."}};
    CLanguageManager* language = CLanguageManager::GetInstance();
    // For each language and each case, a fresh row is added, converted and reported failed with
    // exit code 1; its tooltip is checked before and after the status changes again.
    for (const std::wstring lang : {L"en", L"de"}) {
        ASSERT_EQ(language->SetLang(lang), lang);
        for (const CRow& reason : rows) {
            SCOPED_TRACE(WideToUtf8(lang + L" " + reason.english));
            // The media vector owns the failing media, so it outlives its row until teardown.
            auto owned = std::make_unique<CFailingMedia>(L"f");
            CFailingMedia& failing = *owned;
            media.push_back(std::move(owned));
            failing.m_strLastError = tool;
            failing.m_nLastErrorFault = reason.fault;
            failing.m_strLastErrorSubject = reason.subject;
            CMediaListItemUI* row = pane->AddFileRow(-1, &failing);
            ASSERT_NE(row, nullptr);
            pane->ConvertAll();
            failing.state = 0;
            pane->OnJobFinished(&failing, 1);
            EXPECT_EQ(row->GetStatus(), ITEM_STATUS_FAILED);
            EXPECT_EQ(row->GetStatusToolTip(), lang == L"de" ? reason.german : reason.english);
            row->SetStatusText(167);  // converting again
            EXPECT_EQ(row->GetStatusToolTip(), L"");
        }
    }
    // The language manager is shared, so English is restored for later tests.
    language->SetLang(L"en");
}

// Exit code -2 also fails the row, so a missing input is not queued again; both rows fail, nothing
// restarts, and the batch completes once.
TEST_F(CQueueTest, AJobWhoseInputIsMissingMarksItsRowFailedSoTheQueueDoesNotLoop)
{
    AddRows(2);
    pane->ConvertAll();
    End(0, -2);
    EXPECT_EQ(Status(0), ITEM_STATUS_FAILED);
    ASSERT_EQ(starts.size(), 2u);
    End(1, -2);
    // Neither row comes back: the batch is over.
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(pane->completions, 1);
}

// A done row that is checked again during a running batch is passed over; the queue takes the next
// row that has not been converted.
TEST_F(CQueueTest, DoneRowsCheckedAgainAreNotTakenByTheRunningQueue)
{
    AddRows(3);
    pane->ConvertAll();
    End(0, 0);  // m1 starts
    list->GetMediaItem(0)->SetChecked(true);
    End(1, 0);  // m2 starts, not the done m0
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m1", L"m2"}));
}

// A refused start fails the row at once, and the next row is tried in the same pass. ConvertAll
// still returns true because m1 started, and a refusal after m1 ends still ends the batch once.
TEST_F(CQueueTest, ARefusedStartMarksTheRowFailedAndTheNextRowStarts)
{
    AddRows(3);
    refused = {L"m0"};
    EXPECT_TRUE(pane->ConvertAll());
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m1"}));
    EXPECT_EQ(Status(0), ITEM_STATUS_FAILED);
    refused = {L"m2"};
    End(1, 0);
    EXPECT_EQ(Status(2), ITEM_STATUS_FAILED);
    EXPECT_EQ(pane->completions, 1);
}

// When every start is refused, ConvertAll returns false, nothing completes, the queue stops, no
// power-off call reaches the desktop, and the shutdown setting is left as the user set it.
TEST_F(CQueueTest, ABatchWhoseEveryStartIsRefusedNeverShutsTheMachineDown)
{
    CFakeDesktop desktop;
    settings->ShutdownFlag = 1;
    AddRows(2);
    refused = {L"m0", L"m1"};
    EXPECT_FALSE(pane->ConvertAll());
    EXPECT_EQ(pane->completions, 0);
    EXPECT_FALSE(pane->Queue().IsRunning());
    for (const std::wstring& call : desktop.Calls()) EXPECT_EQ(call.find(L"PowerOff"), std::wstring::npos) << WideToUtf8(call);
    EXPECT_EQ(settings->ShutdownFlag, 1) << "the user's choice stays for a batch that runs";
    settings->ShutdownFlag = 0;
}

// With nothing checked, ConvertAll returns false and no completion is reported.
TEST_F(CQueueTest, NothingCheckedStartsNothingAndCompletesNothing)
{
    AddRows(2);
    list->CheckAll(false);
    EXPECT_FALSE(pane->ConvertAll());
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(pane->completions, 0);
}

// With two jobs running, the completion waits for the second end.
TEST_F(CQueueTest, TheBatchEndsWithTheLastRunningJob)
{
    settings->SimConversionTasks = 2;
    AddRows(2);
    pane->ConvertAll();
    End(0, 0);
    EXPECT_EQ(pane->completions, 0);
    End(1, 0);
    EXPECT_EQ(pane->completions, 1);
}

// StopAll stops the queue at once. The stopped jobs still report their ends, but none starts
// another row, and only one completion is reported.
TEST_F(CQueueTest, StoppedJobsEndTheBatchOnceThoughEachReportsItsEnd)
{
    settings->SimConversionTasks = 2;
    AddRows(3);
    pane->ConvertAll();
    pane->StopAll();
    EXPECT_FALSE(pane->Queue().IsRunning());
    End(0, -1);
    End(1, -1);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(pane->completions, 1);
}

// A row started alone through the list joins the batch once OnConversionStarted is reported, so
// its end gives the single completion.
TEST_F(CQueueTest, ARowStartedByItsOwnButtonEndsItsOwnBatch)
{
    AddRows(2);
    // No convert all: the row's own start, then the engine's started message.
    ASSERT_TRUE(list->Convert(media[1].get(), &avi));
    pane->OnConversionStarted(media[1].get());
    End(1, 0);
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m1"}));
    EXPECT_EQ(pane->completions, 1);
}

// With hardware encoding on and an mp4 profile, only two of the four slots start; the third row
// starts when one of them ends.
TEST_F(CQueueTest, WithHardwareEncodingAThirdMp4RowWaits)
{
    settings->SimConversionTasks = 4;
    settings->UseNVidiaCUDA = 1;
    CExtProfile mp4(L"mp4");
    list->SetCurrentProfile(&mp4);
    AddRows(3);
    pane->ConvertAll();
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0", L"m1"}));
    EXPECT_EQ(Status(2), ITEM_STATUS_QUEUED);
    End(0, 0);
    EXPECT_EQ(starts.back(), L"m2");
}

// Without hardware encoding, three mp4 rows fit in four slots and all start together.
TEST_F(CQueueTest, WithoutHardwareEncodingThreeMp4RowsRunTogether)
{
    settings->SimConversionTasks = 4;
    CExtProfile mp4(L"mp4");
    list->SetCurrentProfile(&mp4);
    AddRows(3);
    pane->ConvertAll();
    EXPECT_EQ(starts.size(), 3u);
}

// In join mode, ConvertAll needs the first row checked and starts only it. The list names it as
// the running joined media from its start until its end.
TEST_F(CQueueTest, JoinModeConvertsOnlyTheFirstRowAndNeedsItChecked)
{
    AddRows(3);
    list->SetJoinMode(true);
    list->GetMediaItem(0)->SetChecked(false);
    EXPECT_FALSE(pane->ConvertAll());
    EXPECT_TRUE(starts.empty());
    list->GetMediaItem(0)->SetChecked(true);
    EXPECT_TRUE(pane->ConvertAll());
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"m0"}));
    // The rows joined to it keep their buttons off while it runs, and get them back after it.
    pane->OnConversionStarted(media[0].get());
    EXPECT_EQ(list->GetJoinedRunning(), media[0].get());
    End(0, 0);
    EXPECT_EQ(list->GetJoinedRunning(), nullptr);
}

// An end reported for media with no row returns null and does not count a completion.
TEST_F(CQueueTest, AJobEndForAMediaWithoutARowChangesNothing)
{
    AddRows(1);
    CQueueMedia stranger(L"x");
    EXPECT_EQ(pane->OnJobFinished(&stranger, 0), nullptr);
    EXPECT_EQ(pane->completions, 0);
}

}  // namespace
