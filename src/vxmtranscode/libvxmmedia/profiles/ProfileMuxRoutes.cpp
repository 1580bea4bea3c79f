// Steps around the encode: the raw-stream mux, the tsMuxeR demux and mux and
// the APE route with its WAV intermediate.
#include "ProfileJobBuild.h"
#include "ProfileMuxSteps.h"
#include "SplitCommandLine.h"

namespace {

// True only when the source has sound and a profile is given that does not disable audio; a null
// profile counts as no audio.
bool AudioWanted(bool hasAudio, COutputProfile* profile)
{
    return hasAudio && profile && !profile->IsAudioDisabled();
}

void AddDelete(CSysCmdOpts& shell, VXM_JOB_QUEUE& queue, const std::wstring& path)
{
    // An empty path queues nothing, so callers can pass the name of a stream file that was never
    // made.
    if (path.empty())
        return;
    // The one shell object is set again for each path and queued as a plain pass, so each delete
    // is a step of its own.
    shell.SetOption(L"del", L"%s", QuoteArgument(path).c_str());
    shell.AddJobCommand(queue, PASS_PLAIN);
}

}  // namespace

// Queues, in this order, the copy of the encoded video into a raw stream file, the copy of its
// audio when wanted, the mux of the video into finalOutput, the addition of the audio into that
// same file, and then the deletes. Each later step reads what an earlier step wrote, so the order
// must not change.
void BuildRawMp4CreatorCommands(const std::wstring& targetRate, const std::wstring& encodePath, VXM_JOB_QUEUE& queue,
                                COutputProfile* profile, bool hasAudio, const std::wstring& videoStream,
                                const std::wstring& audioStream, const std::wstring& finalOutput)
{
    // Audio needs both the wish and a stream name; with no audio name the audio demux, mux and
    // delete are all left out.
    const bool audio = AudioWanted(hasAudio, profile) && !audioStream.empty();
    {
        CFFMpegOpts demux;
        demux.SetInput(encodePath);
        demux.AddFlag(L"-y");
        demux.SetOption(L"-vcodec", L"copy");
        demux.AddFlag(L"-an");
        demux.SetOption(L"-f", L"rawvideo");
        AddOutputPath(demux, videoStream);
        demux.AddJobCommand(queue, PASS_DEMUX_VIDEO, encodePath, nullptr, 0, videoStream, 8);
    }
    if (audio) {
        CFFMpegOpts demux;
        demux.SetInput(encodePath);
        demux.AddFlag(L"-y");
        demux.AddFlag(L"-vn");
        demux.SetOption(L"-acodec", L"copy");
        AddOutputPath(demux, audioStream);
        demux.AddJobCommand(queue, PASS_DEMUX_AUDIO, encodePath, nullptr, 0, audioStream, 9);
    }
    CMP4CreatorOpts mux;
    // The video goes in first, with targetRate (for example "23.976") giving its frame rate. The
    // second "-c" step adds the audio to the file this one made.
    mux.SetOption(L"-c", L"%s -rate=%s %s", QuoteArgument(videoStream).c_str(), targetRate.c_str(),
                  QuoteArgument(finalOutput).c_str());
    mux.AddJobCommand(queue, PASS_MUX, videoStream, nullptr, 0, finalOutput);
    if (audio) {
        mux.SetOption(L"-c", L"%s %s", QuoteArgument(audioStream).c_str(), QuoteArgument(finalOutput).c_str());
        mux.AddJobCommand(queue, PASS_MUX, audioStream, nullptr, 0, finalOutput);
    }
    // The deletes come last because the mux steps still read the encoded file and the stream
    // files.
    CSysCmdOpts shell;
    AddDelete(shell, queue, encodePath);
    AddDelete(shell, queue, videoStream);
    if (audio)
        AddDelete(shell, queue, audioStream);
}

void BuildTsMuxerRemuxCommands(const std::wstring& audioStream, const std::wstring& metaFile, COutputProfile* profile,
                               bool hasAudio, const std::wstring& videoStream, const std::wstring& encodedFile,
                               VXM_JOB_QUEUE& queue, int mode)
{
    const bool audio = AudioWanted(hasAudio, profile) && !audioStream.empty();
    // Mode 1 only splits the encoded file into stream files and returns. Any other mode queues the
    // tsMuxeR run from the meta file and then deletes the stream files and the meta file.
    if (mode == 1) {
        // The stream names are reserved by creating them: overwrite. A
        // source without picture has no video stream file.
        if (!videoStream.empty()) {
            CFFMpegOpts video;
            video.SetInput(encodedFile);
            video.AddFlag(L"-y");
            video.SetOption(L"-vcodec", L"copy");
            video.SetOption(L"-f", L"rawvideo");
            // The stream path is given as the value of "-an", so it follows that flag on the
            // command line as the output.
            video.SetOption(L"-an", L"%s", QuoteArgument(videoStream).c_str());
            video.AddJobCommand(queue, PASS_DEMUX_VIDEO, encodedFile, nullptr, 0, videoStream);
        }
        if (audio) {
            CFFMpegOpts sound;
            sound.SetInput(encodedFile);
            sound.AddFlag(L"-y");
            sound.SetOption(L"-acodec", L"copy");
            sound.SetOption(L"-vn", L"%s", QuoteArgument(audioStream).c_str());
            sound.AddJobCommand(queue, PASS_DEMUX_AUDIO, encodedFile, nullptr, 0, audioStream);
        }
        return;
    }
    CTsMuxeROpts mux;
    mux.SetInput(QuoteArgument(metaFile));
    mux.SetInput2(QuoteArgument(encodedFile));
    // The step's input is the video stream, or the audio stream for a source without picture.
    mux.AddJobCommand(queue, PASS_TSMUX, videoStream.empty() ? audioStream : videoStream, nullptr, 0, encodedFile);
    CSysCmdOpts shell;
    AddDelete(shell, queue, videoStream);
    if (audio)
        AddDelete(shell, queue, audioStream);
    AddDelete(shell, queue, metaFile);
}

void QueueApeCompression(CFFMpegOpts& decode, const std::wstring& wav, const std::wstring& apeOutput,
                         VXM_JOB_QUEUE& queue, const VXM_DECODE_STEP& step)
{
    AddOutputPath(decode, wav);
    decode.AddJobCommand(queue, step.passKind, step.input, step.media, step.flag, wav);
    CAPEOpts ape;
    ape.SetInput(wav);
    ape.SetInput2(apeOutput);
    ape.AddJobCommand(queue, PASS_PLAIN, wav, nullptr, 0, apeOutput);
}

void BuildApeCommands(const std::wstring& apeOutput, VXM_JOB_QUEUE& queue, COutputProfile* profile,
                      CVXMMediaBase* media, const std::wstring* wavIntermediate)
{
    // With no intermediate, the WAV is named apeOutput itself and no delete is queued.
    const std::wstring wav = wavIntermediate ? *wavIntermediate : apeOutput;
    CFFMpegOpts decode;
    VXM_BUILD_VALUES values;
    AddInputAndGlobalOptions(decode, media, profile, values);
    decode.AddFlag(L"-vn");
    // 16-bit little-endian PCM, two channels, at the profile's sample rate. The profile and media
    // are dereferenced here and must not be null.
    decode.SetOption(L"-acodec", L"pcm_s16le");
    decode.SetOption(L"-ac", L"2");
    decode.SetOption(L"-ar", L"%s", profile->GetSampleRate().c_str());
    QueueApeCompression(decode, wav, apeOutput, queue, {PASS_PLAIN, media->m_strSourcePath, media, 1});
    // The intermediate's delete is queued after the compression step, which still reads it.
    if (wavIntermediate) {
        CSysCmdOpts shell;
        AddDelete(shell, queue, *wavIntermediate);
    }
}
