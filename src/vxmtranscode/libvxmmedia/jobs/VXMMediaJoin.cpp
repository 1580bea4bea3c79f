// Remux to MP4 and "Join Selected Files" of the file media object.
#include <algorithm>
#include <filesystem>
#include <new>
#include <random>

#include "CmdFFplay.h"
#include "CmdOpts.h"
#include "ConvertDriver.h"
#include "EngineLog.h"
#include "JoinDecision.h"
#include "JoinedOutputCheck.h"
#include "MediaRunners.h"
#include "PartialOutput.h"
#include "ProfileJobBuild.h"
#include "SourceFaults.h"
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

bool IsTransportStreamName(const std::wstring& path)
{
    const std::wstring extension = GetFileNamePart(path, FALSE);
    for (const wchar_t* name : {L"ts", L"mts", L"m2ts", L"m2t"})
        if (EqualsNoCase(extension, name))
            return true;
    return false;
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

std::wstring BuildJoinCommandLine(const std::wstring& inputOption, const std::wstring& input,
                                 const std::wstring& outputPath, const std::wstring& muxerOptions, bool covers)
{
    CFFMpegOpts opts;
    // The output is the join's own temporary: -y writes it.
    opts.SetOption(inputOption, L"%s -map 0:%s? -map 0:a? -map 0:s? -c copy%s -y %s", input.c_str(),
                   covers ? L"v" : L"V", muxerOptions.empty() ? L"" : (L" " + muxerOptions).c_str(),
                   QuoteArgument(outputPath).c_str());
    return opts.BuildCommandLine();
}

void CVXMMediaImpl::Join(std::vector<IVXMMedia*> others, const std::wstring& outputFolder, HWND hNotify)
{
    if (others.empty())
        return;

    // The sources are joined whole.
    std::vector<CVXMMediaBase*> parts{this};
    bool foreign = false;
    for (IVXMMedia* media : others)
        if (media) {
            auto* data = dynamic_cast<CVXMMediaBase*>(media);
            foreign = foreign || !data;
            parts.push_back(data);
        }

    std::wstring output = JoinOutputName(outputFolder, m_strSourceTitle, m_strSourceExt);
    int result = -1;
    if (output.empty())
        LogMessageA(kLogCategory, "join of \"%s\": no output name is free in \"%s\"",
                    WideToUtf8(m_strSourcePath).c_str(), WideToUtf8(outputFolder).c_str());
    else if (!foreign)
        result = RunJoin(parts, output, hNotify);

    PostMessageText(hNotify, WM_VXM_JOIN_FINISHED, static_cast<WPARAM>(result), output);
    if (result == 0) {
        PostMessage(hNotify, WM_VXM_JOIN_SUCCEEDED, 0, reinterpret_cast<LPARAM>(static_cast<IVXMMedia*>(this)));
        for (IVXMMedia* media : others)
            if (media)
                PostMessage(hNotify, WM_VXM_JOIN_SUCCEEDED, 0, reinterpret_cast<LPARAM>(media));
    }
}

int CVXMMediaImpl::RunJoin(const std::vector<CVXMMediaBase*>& parts, std::wstring& output, HWND hNotify)
{
    // Asked now: a file may have been replaced since it was added.
    const VXM_JOIN_DECISION decision = DecideJoin(parts, nullptr);
    auto runner = std::unique_ptr<CCmdFFplay>(new (std::nothrow) CCmdFFplay());
    if (!runner)
        return -1;
    runner->m_nMode = 2;
    runner->m_pMedia = this;
    runner->m_hNotifyWnd = hNotify;
    runner->m_bReportFinish = 0;
    // Its progress is of the recording, else of the parts as their rows say.
    int length = decision.lengthMs;
    if (decision.road != EJoinRoad::OneRecording) {
        length = 0;
        for (const CVXMMediaBase* part : parts)
            length += part->m_nDuration;
    }
    if (!m_join.Begin(*this, *runner, length)) {
        LogMessageA(kLogCategory, "\"%s\" is being converted: no join", WideToUtf8(m_strSourcePath).c_str());
        return -1;
    }
    NoteFault(*this, VXM_FAULT_NONE, std::wstring());
    // Looked up, not opened: a pipe opened and closed again cuts its writer off.
    for (const CVXMMediaBase* part : parts)
        if (std::error_code ec; !std::filesystem::exists(PathFromWide(part->m_strSourcePath), ec)) {
            NoteFault(*this, VXM_FAULT_INPUT_GONE, part->m_strSourcePath);
            LogMessageW(kLogCategory, L"join of %s: %s", m_strSourcePath.c_str(), m_strLastError.c_str());
            m_join.End(*this);
            return -1;
        }
    if (decision.road == EJoinRoad::Convert) {
        NoteFault(*this, VXM_FAULT_JOIN_UNLIKE, decision.sources[std::max(decision.differs, 0)]);
        LogMessageW(kLogCategory, L"join of %s refused: %s", m_strSourcePath.c_str(), m_strLastError.c_str());
        m_join.End(*this);
        return -1;
    }
    // The list, the pieces and the output carry names of their own, recorded
    // in the journal, until the join is whole: the next start removes what a
    // killed run left.
    const std::wstring temp = GetTempFolder();
    const bool made = CreateFolderTree(temp);
    std::vector<std::wstring> working;
    const auto name = [&](const std::wstring& path) { return working.emplace_back(RecordPartialPath(path)); };
    const std::wstring list = made ? name(temp + L"/merge.txt") : std::wstring();
    const std::wstring partial = RecordPartialPath(output);
    // A drive that fills is named: the Temp folder while the join's own
    // files are written there, else the output's.
    const auto run = [&](const std::wstring& line, bool final) {
        LogMessageA(kLogCategory, "join: %s", WideToUtf8(line).c_str());
        if (!runner->RunHere(JOB_TYPE_FFMPEG, line))
            return -1;
        if (runner->IsStopRequested())
            return -1;
        if (runner->GetExitCode() != 0 && runner->LastFault().fault == VXM_FAULT_NO_ROOM)
            NoteFault(*this, final ? VXM_FAULT_NO_ROOM : VXM_FAULT_JOIN_LIST, final ? output : temp);
        return static_cast<int>(runner->GetExitCode());
    };
    // A part whose streams come in another order is copied in the join's first.
    std::vector<std::wstring> inputs = decision.sources;
    int result = made ? 0 : -1;
    for (std::size_t i : decision.reorder) {
        if (result != 0)
            break;
        const std::wstring piece = name(temp + L"/join-piece" + parts[i]->m_strSourceExt);
        result = run(BuildJoinCommandLine(L"-i", QuoteArgument(FileInputName(inputs[i])), piece, {}, false), false);
        inputs[i] = piece;
    }
    const bool bytes = decision.road == EJoinRoad::OneRecording;
    const EConcatList listKind = bytes ? EConcatList::Protocol : EConcatList::Demuxer;
    if (!made || (result == 0 && WriteConcatList(inputs, list, listKind) != 0)) {
        LogMessageA(kLogCategory, "join of \"%s\": the input list cannot be written",
                    WideToUtf8(m_strSourcePath).c_str());
        NoteFault(*this, VXM_FAULT_JOIN_LIST, temp);
        result = -1;
    }
    // A camera's transport stream keeps its packets' time codes.
    const bool timeCodes = decision.packetSize == 192 && IsTransportStreamName(output);
    if (result == 0 && bytes)  // the pieces' bytes in order, as the recording was
        result = run(BuildJoinCommandLine(L"-i", QuoteArgument(L"concatf:" + FileInputName(list)), partial,
                                          timeCodes ? L"-mpegts_m2ts_mode 1" : L"", true),
                     true);
    else if (result == 0)
        result = run(BuildJoinCommandLine(L"-f concat -safe 0 -i", QuoteArgument(list), partial, {}, true), true);
    if (result == 0) {
        const VXM_OUTPUT_FAULT fault = CheckJoinedOutput(partial, decision);
        if (fault.fault != VXM_FAULT_NONE) {
            NoteFault(*this, fault.fault, fault.subject);
            LogMessageW(kLogCategory, L"join of %s failed: %s", m_strSourcePath.c_str(), m_strLastError.c_str());
            result = 1;
        }
    }
    // A file that took the name meanwhile stays as it is: the join takes the next number.
    if (result == 0 && !FinishPartialOutput(partial, output))
        result = 1;
    if (result != 0)
        DropPartialOutput(partial);
    for (const std::wstring& file : working)
        DropPartialOutput(file);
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
