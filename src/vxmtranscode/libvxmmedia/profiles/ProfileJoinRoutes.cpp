// Join steps: the part outputs of a media and its join list become one file,
// through the concat list when it can be written, else by the extension. The
// parts are the job's working files under journaled temporary names, and the
// join writes the joined output, which the driver names as every output.
#include "EngineLog.h"
#include "FaultSentence.h"
#include "PartialOutput.h"
#include "ProfileJobBuild.h"
#include "ProfileMuxSteps.h"
#include "SplitCommandLine.h"
#include "ToolFiles.h"
#include "VXMUtils.h"

namespace {

void AddTargetFlags(CCmdOpts& opts, COutputProfile* profile)
{
    if (profile->m_nProfileCode == 15)
        opts.AddFlag(L"-target ntsc-dvd");
    else if (profile->m_nProfileCode == 16)
        opts.AddFlag(L"-target pal-dvd");
}

void BuildMp4JoinCommand(CVXMMediaBase* media, const std::wstring& joined, VXM_JOB_QUEUE& queue,
                         const std::vector<std::wstring>& parts)
{
    std::wstring rest;
    for (size_t i = 1; i < parts.size(); ++i)
        rest += L" -cat " + QuoteArgument(parts[i]);
    CMP4BoxOpts box;
    box.SetOption(L"-force-cat -cat", L"%s%s", QuoteArgument(parts[0]).c_str(), rest.c_str());
    box.SetOption(L"-new", L"%s", QuoteArgument(joined).c_str());
    box.AddJobCommand(queue, PASS_MUX, media->m_strSourcePath, nullptr, 0, joined);
}

void BuildWmvJoinCommand(CVXMMediaBase* media, const std::wstring& joined, VXM_JOB_QUEUE& queue)
{
    CWMVOpts wmv;
    wmv.AddJobCommand(queue, PASS_JOIN, media->m_strSourcePath, nullptr, 0, joined);
}

void BuildFlvJoinCommand(CVXMMediaBase* media, const std::wstring& joined, VXM_JOB_QUEUE& queue,
                         const std::vector<std::wstring>& parts)
{
    std::wstring line = QuoteArgument(joined);
    for (const std::wstring& part : parts)
        line += L" " + QuoteArgument(part);
    CFLVOpts flv;
    flv.AddFlag(line);
    flv.AddJobCommand(queue, PASS_JOIN, media->m_strSourcePath, nullptr, 0, joined);
}

// The concat protocol with whole paths, so the step does not depend on the
// process's current folder.
void BuildConcatJoinCommands(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& joined,
                             VXM_JOB_QUEUE& queue, const std::vector<std::wstring>& parts)
{
    std::wstring list;
    for (const std::wstring& part : parts)
        list += (list.empty() ? L"" : L"|") + part;
    CFFMpegOpts ffmpeg;
    ffmpeg.SetOption(L"-i", L"%s -c copy", QuoteArgument(L"concat:" + list).c_str());
    AddTargetFlags(ffmpeg, profile);
    AddOutputPath(ffmpeg, joined);
    ffmpeg.AddJobCommand(queue, PASS_JOIN, media->m_strSourcePath, nullptr, 0, joined);
}

// A transcoder step that reads the files of the concat list in order.
CFFMpegOpts ListReader(const std::wstring& listPath)
{
    CFFMpegOpts ffmpeg;
    // Absolute paths in the list are refused without -safe 0.
    ffmpeg.SetOption(L"-f concat -safe 0 -i", L"%s", QuoteArgument(listPath).c_str());
    return ffmpeg;
}

void BuildConcatListJoinCommands(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& joined,
                                 const std::wstring& listPath, VXM_JOB_QUEUE& queue)
{
    CFFMpegOpts ffmpeg = ListReader(listPath);
    ffmpeg.AddFlag(L"-c copy");
    AddTargetFlags(ffmpeg, profile);
    AddOutputPath(ffmpeg, joined);
    ffmpeg.AddJobCommand(queue, PASS_JOIN, media->m_strSourcePath, nullptr, 0, joined);
}

// Parts that hold their sound as PCM: one step reads them in order, copies
// the picture (and the subtitles an MKV part keeps) and encodes the sound
// once, so no encoder's delay or padding comes between two parts. Right
// before it runs, the list places each part by the parts as written.
void BuildSoundJoinCommand(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& joined,
                           const std::wstring& listPath, const std::vector<std::wstring>& pieces,
                           const CCmdOpts& sound, VXM_JOB_QUEUE& queue)
{
    CFFMpegOpts ffmpeg = ListReader(listPath);
    AddTargetFlags(ffmpeg, profile);
    ffmpeg.SetOption(L"-c:v", L"copy");
    ffmpeg.SetOption(L"-c:s", L"copy");
    for (const VXM_CMD_OPTION& option : sound.GetOptions())
        ffmpeg.SetOption(option.strName, L"%s", option.strValue.c_str());
    // Where two parts' sounds meet a little apart (each picture starts on its
    // own frame), the sound goes on; a larger gap is silence, an overlap is cut.
    ffmpeg.SetOption(L"-af", L"aresample=async=1:min_hard_comp=0.03");
    AddOutputPath(ffmpeg, joined);
    ffmpeg.AddJobCommand(queue, PASS_CONCAT, media->m_strSourcePath, nullptr, 0, joined);
    queue.back()->prepare = [listPath, pieces] { return PlaceJoinParts(listPath, pieces) == 0; };
}

// APE parts hold their sound whole: the join decodes them in order into one
// WAV file, which it compresses.
void BuildApeJoinCommands(CVXMMediaBase* media, const std::wstring& joined, const std::wstring& listPath,
                          VXM_JOB_QUEUE& queue)
{
    const std::wstring wav = RecordPartialPath(EngineTempFolder() + L"/join.wav");
    media->m_vecJobTempFiles.push_back(wav);
    CFFMpegOpts decode = ListReader(listPath);
    decode.AddFlag(L"-vn");
    decode.SetOption(L"-acodec", L"pcm_s16le");
    QueueApeCompression(decode, wav, joined, queue, {PASS_CONCAT, media->m_strSourcePath, nullptr, 0});
}

}  // namespace

int BuildJoinRoute(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& joinedOutput,
                   VXM_JOB_QUEUE& queue, const std::vector<std::wstring>& parts, const CCmdOpts* sound)
{
    if (!media || !profile || parts.empty() || joinedOutput.empty())
        return -1;
    const std::wstring extension = GetFileNamePart(joinedOutput, FALSE);
    auto named = [&](const wchar_t* ext) { return EqualsNoCase(extension, ext); };
    const std::wstring listPath = RecordPartialPath(EngineTempFolder() + L"/merge.txt");
    std::vector<std::wstring> pieces;
    for (const std::wstring& part : parts)
        pieces.push_back(RecordPartialPath(part));
    const bool listed = WriteConcatList(pieces, listPath) == 0;
    if (!listed)
        DropPartialOutput(listPath);
    if (!listed && (sound || named(L"wmv") || named(L"asf"))) {
        for (const std::wstring& piece : pieces)
            DropPartialOutput(piece);
        if (sound) {
            LogMessageW("JobBuild", L"%s: the join's list cannot be written", media->m_strSourcePath.c_str());
            NoteFault(*media, VXM_FAULT_JOIN_LIST, listPath.substr(0, listPath.rfind(L'/')));
            return -1;
        }
        // The WMV join reads the media's own outputs.
        BuildWmvJoinCommand(media, joinedOutput, queue);
        return 0;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        MoveStepsToPartial(queue, parts[i], pieces[i]);
        media->m_vecJobTempFiles.push_back(pieces[i]);
    }
    if (listed) {
        media->m_vecJobTempFiles.push_back(listPath);
        if (named(L"ape"))
            BuildApeJoinCommands(media, joinedOutput, listPath, queue);
        else if (sound)
            BuildSoundJoinCommand(media, profile, joinedOutput, listPath, pieces, *sound, queue);
        else
            BuildConcatListJoinCommands(media, profile, joinedOutput, listPath, queue);
    } else if (named(L"mp4")) {
        BuildMp4JoinCommand(media, joinedOutput, queue, pieces);
    } else if (named(L"flv")) {
        BuildFlvJoinCommand(media, joinedOutput, queue, pieces);
    } else {
        BuildConcatJoinCommands(media, profile, joinedOutput, queue, pieces);
    }
    return 0;
}
