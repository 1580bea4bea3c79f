/*
 * Decides which checked rows of a media list start converting and when, and reports when a whole
 * batch of conversions has ended. ConvertAll starts rows up to a limit of simultaneous conversions
 * and marks the rest as queued; StartNext is then called as each conversion finishes, to start the
 * next eligible row. Start goes through the start callback when one is set, else through the
 * list's Convert, and opens the batch on success. TakeCompletion reports the end of that batch
 * once, after nothing runs or saves tags. m_running is the shared flag: ConvertAll sets it,
 * StopAll clears it, and StartNext keeps it only while a row waits for a hardware encoder.
 */
#include "ConversionQueue.h"

#include "FaultTexts.h"
#include "IProfile.h"
#include "IVXMMedia.h"
#include "Log.h"
#include "MediaListUI.h"
#include "OnlineMediaListItemUI.h"
#include "ui/UILanguage.h"

namespace {
const char* const kCategory = "CConversionQueue";

// Running, with or without a position yet (-1), or still stopping.
bool IsRunningMedia(IVXMMedia* media) { return media && media->GetConvertState() != 0; }

// An online row converts once its file is downloaded: it is marked and waits.
bool HoldForDownload(CMediaListItemUI* row)
{
    // Every row of the online type is held and skipped by the caller; any other row returns false
    // and is treated normally.
    auto* online = dynamic_cast<COnlineMediaListItemUI*>(row);
    if (!online) return false;
    online->SetConvertAfterDownload(true);
    return true;
}
}  // namespace

bool CConversionQueue::IsMp4Output(IProfile* profile)
{
    return profile && profile->GetFileExt() == L"mp4";
}

bool CConversionQueue::Start(CMediaListItemUI* row)
{
    IVXMMedia* media = row->GetMedia();
    IProfile* profile = row->GetProfile();
    bool ok = false;
    // A set callback takes precedence over the list; with neither, ok stays false and the row
    // shows as failed.
    if (m_start) ok = m_start(media, profile);
    else if (m_list) ok = m_list->Convert(media, profile);
    if (ok) {
        // Only a successful start opens the batch; TakeCompletion later closes it.
        m_batchOpen = true;
        return true;
    }
    // A refused row would otherwise wait for ever: it shows as failed.
    LogInfoW(kCategory, L"The start of %ls was refused", media ? media->GetSourcePath().c_str() : L"");
    // ProtectedReason gives text only for a protected media with a probed fault; any other refusal
    // shows the generic refused string.
    const std::wstring why = ProtectedReason(media);
    row->ShowFailed(!why.empty() ? why
                                 : CLanguageManager::GetInstance()->TranslateDictionary(L"ID_STRING_START_REFUSED"));
    return false;
}

bool CConversionQueue::AnyConverting() const
{
    if (!m_list) return false;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CMediaListItemUI* row = m_list->GetMediaItem(i);
        if (row && IsRunningMedia(row->GetMedia())) return true;
    }
    return false;
}

bool CConversionQueue::AnyStopping() const
{
    for (int i = 0; m_list && i < m_list->GetCount(); ++i)
        if (CMediaListItemUI* row = m_list->GetMediaItem(i); row && row->IsStopping()) return true;
    return false;
}

bool CConversionQueue::AnySavingTags() const
{
    for (int i = 0; m_list && i < m_list->GetCount(); ++i)
        if (CMediaListItemUI* row = m_list->GetMediaItem(i); row && row->IsSavingTags()) return true;
    return false;
}

int CConversionQueue::RunningMp4Rows() const
{
    int count = 0;
    for (int i = 0; m_list && i < m_list->GetCount(); ++i) {
        CMediaListItemUI* row = m_list->GetMediaItem(i);
        if (row && IsRunningMedia(row->GetMedia()) && IsMp4Output(row->GetProfile())) ++count;
    }
    return count;
}

SConvertAllResult CConversionQueue::ConvertAll(int limit, bool hardware)
{
    SConvertAllResult result;
    if (!m_list || m_list->GetCount() == 0) return result;
    // A limit of zero or below becomes 1, so at least one row may run.
    if (limit < 1) limit = 1;

    if (m_list->IsJoinMode()) {
        // One output from all rows: the first row carries the join list.
        CMediaListItemUI* first = m_list->GetMediaItem(0);
        // In join mode only the first row counts: if it is unchecked or has no media, nothing
        // starts.
        if (!first || !first->IsChecked() || !first->GetMedia()) return result;
        m_list->BuildJoinList(first->GetMedia());
        if (Start(first)) ++result.started;
        else ++result.refused;
        return result;
    }

    int mp4 = 0;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CMediaListItemUI* row = m_list->GetMediaItem(i);
        // HoldForDownload comes last, so only rows that pass every other check get marked.
        if (!row || !row->IsChecked() || !row->GetMedia() || row->IsStopping() || row->IsSavingTags() ||
            HoldForDownload(row))
            continue;
        const bool isMp4 = IsMp4Output(row->GetProfile());
        if (IsRunningMedia(row->GetMedia())) {
            // Already converting: it holds one of the places.
            ++result.started;
            if (isMp4) ++mp4;
            continue;
        }
        // With hardware on, once two MP4 rows run, every later row waits, MP4 or not.
        if (result.started >= limit || (hardware && mp4 >= 2)) {
            row->SetStatus(ITEM_STATUS_QUEUED);
            row->SetStatusText(kStatusTextWaiting);
            continue;
        }
        if (Start(row)) {
            ++result.started;
            if (isMp4) ++mp4;
        } else {
            ++result.refused;
        }
    }
    // Refused rows do not count, so a batch where every start was refused leaves the queue
    // stopped.
    m_running = result.started > 0;
    return result;
}

CMediaListItemUI* CConversionQueue::StartNext(CMediaListItemUI* finished, bool hardware)
{
    // After StopAll, or once a batch has drained, a finished row starts nothing.
    if (!m_running || !m_list) return nullptr;
    bool waiting = false;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CMediaListItemUI* row = m_list->GetMediaItem(i);
        if (!row || row == finished || !row->IsChecked() || row->IsStopping() || row->IsSavingTags() ||
            HoldForDownload(row))
            continue;
        const VXM_ITEM_STATUS status = row->GetStatus();
        // Done and failed rows are not started again within the batch.
        if (status == ITEM_STATUS_FAILED || status == ITEM_STATUS_DONE) continue;
        IVXMMedia* media = row->GetMedia();
        if (!media || media->GetConvertState() != 0) continue;
        // RunningMp4Rows scans the whole list each time; the break also stops later non-MP4 rows,
        // and m_running stays true so the next finish tries again.
        if (hardware && IsMp4Output(row->GetProfile()) && RunningMp4Rows() >= 2) {
            // Waits for one of the two hardware encoders.
            waiting = true;
            break;
        }
        // At most one row starts per finished row.
        if (Start(row)) return row;
    }
    m_running = waiting;
    return nullptr;
}

void CConversionQueue::StopAll()
{
    m_running = false;
    if (!m_list) return;
    for (int i = 0; i < m_list->GetCount(); ++i)
        if (CMediaListItemUI* row = m_list->GetMediaItem(i)) row->StopConvert();
}

bool CConversionQueue::TakeCompletion()
{
    // True once per batch: m_batchOpen is cleared so later calls return false until Start opens a
    // new batch.
    if (m_running || !m_batchOpen || AnyConverting() || AnySavingTags()) return false;
    m_batchOpen = false;
    return true;
}
