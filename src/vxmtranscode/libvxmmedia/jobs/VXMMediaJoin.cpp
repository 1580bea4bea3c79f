// Remux to MP4 and "Join Selected Files" of the file media object.
#include <algorithm>
#include <new>
#include <random>

#include "CmdFFplay.h"
#include "CmdOpts.h"
#include "ConvertDriver.h"
#include "EngineLog.h"
#include "MediaRunners.h"
#include "PartialOutput.h"
#include "SplitCommandLine.h"
#include "ToolFiles.h"
#include "VXMMediaImpl.h"
#include "VXMMessages.h"
#include "VXMUtils.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/paths.h"

namespace {

constexpr const char* kLogCategory = "CVXMMediaImpl";

// "<folder>/<title>_join_<n><ext>" that names nothing yet; empty when none is free.
std::wstring JoinOutputName(const std::wstring& folder, const std::wstring& title, const std::wstring& ext)
{
    std::wstring out;
    const std::wstring base = title + L"_join_" + std::to_wstring(std::random_device{}() % 32768);
    const std::wstring extension = !ext.empty() && ext.front() == L'.' ? ext.substr(1) : ext;
    return MakeUniqueFilePath(folder, extension, out, base) ? out : std::wstring();
}

}  // namespace

void CVXMMediaImpl::RemuxToMP4(const std::wstring& secondInput, const std::wstring& outputFolder, HWND hNotify)
{
    Probe();
    const VXM_CONVERT_TARGET target{static_cast<IVXMMedia*>(this), static_cast<CVXMMediaBase*>(this),
                                    &m_nPositionOffset};
    auto fail = [&](const char* why) {
        LogMessageA(kLogCategory, "remux of \"%s\" cannot start: %s", WideToUtf8(m_strSourcePath).c_str(), why);
        PostMessage(hNotify, WM_VXM_JOB_FINISHED, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(target.pMedia));
    };
    if (GetConvertState() != 0) {
        LogMessageA(kLogCategory, "\"%s\" is being converted: no remux", WideToUtf8(m_strSourcePath).c_str());
        return;
    }

    CFFMpegOpts opts;
    std::wstring inputs = QuoteArgument(FileInputName(m_strSourcePath));
    if (!secondInput.empty())
        inputs += L" -i " + QuoteArgument(FileInputName(secondInput));
    std::wstring output;
    const std::wstring base = m_strOutputName.empty() ? m_strSourceTitle : m_strOutputName;
    if (!MakeUniqueFilePath(outputFolder, L"mp4", output, base) || output.empty()) {
        fail("no free output name");
        return;
    }
    m_strOutputFile = output;
    opts.SetOption(L"-i", L"%s -vcodec copy -acodec aac %s", inputs.c_str(), QuoteArgument(output).c_str());

    CCmdFFplay* runner = NewMediaRunner(m_pConvertRunner);
    if (!runner) {
        fail("no memory");
        return;
    }
    ClearJobQueue(runner->m_vecJobQueue);
    opts.AddJobCommand(runner->m_vecJobQueue, PASS_MUX, m_strSourcePath, this, 1, output);
    // The driver starts the step and its monitor and tells the window of the
    // step; a failed start ends with WM_VXM_JOB_FINISHED -1, a failed step
    // with its exit code.
    ConvertStart(target, nullptr, hNotify, 0);
}

std::wstring BuildJoinCommandLine(const std::wstring& listPath, const std::wstring& outputPath)
{
    CFFMpegOpts opts;
    // The output is the join's own temporary: -y writes it.
    opts.SetOption(L"-f concat -safe 0 -i", L"%s -c copy -y %s", QuoteArgument(listPath).c_str(),
                   QuoteArgument(outputPath).c_str());
    return opts.BuildCommandLine();
}

void CVXMMediaImpl::Join(std::vector<IVXMMedia*> others, const std::wstring& outputFolder, HWND hNotify)
{
    if (others.empty())
        return;

    // The sources are joined whole.
    std::vector<std::wstring> inputs{m_strSourcePath};
    int length = m_nDuration;
    for (IVXMMedia* media : others)
        if (media) {
            inputs.push_back(media->GetSourcePath());
            const auto* data = dynamic_cast<const CVXMMediaBase*>(media);
            length += data ? data->m_nDuration : media->GetDuration();
        }

    std::wstring output = JoinOutputName(outputFolder, m_strSourceTitle, m_strSourceExt);
    int result = -1;
    if (output.empty())
        LogMessageA(kLogCategory, "join of \"%s\": no output name is free in \"%s\"",
                    WideToUtf8(m_strSourcePath).c_str(), WideToUtf8(outputFolder).c_str());
    else
        result = RunJoin(inputs, length, outputFolder, output, hNotify);

    PostMessageText(hNotify, WM_VXM_JOIN_FINISHED, static_cast<WPARAM>(result), output);
    if (result == 0) {
        PostMessage(hNotify, WM_VXM_JOIN_SUCCEEDED, 0, reinterpret_cast<LPARAM>(static_cast<IVXMMedia*>(this)));
        for (IVXMMedia* media : others)
            if (media)
                PostMessage(hNotify, WM_VXM_JOIN_SUCCEEDED, 0, reinterpret_cast<LPARAM>(media));
    }
}

int CVXMMediaImpl::RunJoin(const std::vector<std::wstring>& inputs, int lengthMs, const std::wstring& folder,
                           std::wstring& output, HWND hNotify)
{
    auto runner = std::unique_ptr<CCmdFFplay>(new (std::nothrow) CCmdFFplay());
    if (!runner)
        return -1;
    runner->m_nMode = 2;
    runner->m_pMedia = this;
    runner->m_hNotifyWnd = hNotify;
    runner->m_bReportFinish = 0;
    if (!m_join.Begin(*this, *runner, lengthMs)) {
        LogMessageA(kLogCategory, "\"%s\" is being converted: no join", WideToUtf8(m_strSourcePath).c_str());
        return -1;
    }
    // The list and the output carry names of their own, recorded in the
    // journal, until the join is whole: the next start removes what a killed
    // run left.
    const std::wstring temp = GetTempFolder();
    const std::wstring list = CreateFolderTree(temp) ? RecordPartialPath(temp + L"/merge.txt") : std::wstring();
    const std::wstring partial = RecordPartialPath(output);
    int result = -1;
    if (list.empty() || WriteConcatList(inputs, list) != 0) {
        LogMessageA(kLogCategory, "join of \"%s\": the input list cannot be written",
                    WideToUtf8(m_strSourcePath).c_str());
    } else {
        const std::wstring line = BuildJoinCommandLine(list, partial);
        LogMessageA(kLogCategory, "join: %s", WideToUtf8(line).c_str());
        if (runner->RunHere(JOB_TYPE_FFMPEG, line))
            result = runner->IsStopRequested() ? -1 : runner->GetExitCode();
    }
    if (result == 0) {
        // A file that took the name meanwhile stays as it is.
        if (FileExists(output))
            output = JoinOutputName(folder, m_strSourceTitle, m_strSourceExt);
        if (output.empty() || !FinishPartialOutput(partial, output))
            result = 1;
    }
    if (result != 0)
        DropPartialOutput(partial);
    if (!list.empty())
        DropPartialOutput(list);
    m_join.End(*this);
    return result;
}

void CVXMMediaImpl::StartConvert(IProfile* profile, HWND hNotify, int flag)
{
    if (!m_join.UnlessJoining([&] { CVXMMediaObject::StartConvert(profile, hNotify, flag); }))
        LogMessageA(kLogCategory, "\"%s\" is being joined: no conversion", WideToUtf8(m_strSourcePath).c_str());
}

void CVXMMediaImpl::StopConvert()
{
    m_join.Stop(*this, [this] { CVXMMediaObject::StopConvert(); });
}

void CVXMMediaImpl::ReportProgress(int who)
{
    const int whole = m_join.Length();
    if (who == 1 || whole < 0) {
        CVXMMediaObject::ReportProgress(who);
        return;
    }
    const float percent = whole > 0 ? GetConvertPosition() * 1000.0f * 100.0f / static_cast<float>(whole) : 0.0f;
    PostRunnerProgress(*this, this, false, std::clamp(percent, 0.0f, 100.0f));
}
