// Steps around the encode that wrap outside muxers and joins: the raw-stream
// mux, the tsMuxeR demux and mux, APE compression and the join routes. They
// are defined by the mux and join code; while it is not linked in, the job
// building leaves these steps out and says so in the log.
#pragma once
#include <string>
#include <vector>

#include "JobCommand.h"

class CCmdOpts;
class CFFMpegOpts;
class COutputProfile;
class CVXMMediaBase;

void BuildRawMp4CreatorCommands(const std::wstring& targetRate, const std::wstring& encodePath, VXM_JOB_QUEUE& queue,
                                COutputProfile* profile, bool hasAudio, const std::wstring& videoStream,
                                const std::wstring& audioStream, const std::wstring& finalOutput);
// mode 1: demux of the encoded file; mode 2: the mux and the clean-up.
void BuildTsMuxerRemuxCommands(const std::wstring& audioStream, const std::wstring& metaFile, COutputProfile* profile,
                               bool hasAudio, const std::wstring& videoStream, const std::wstring& encodedFile,
                               VXM_JOB_QUEUE& queue, int mode);
void BuildApeCommands(const std::wstring& apeOutput, VXM_JOB_QUEUE& queue, COutputProfile* profile,
                      CVXMMediaBase* media, const std::wstring* wavIntermediate);
// How a step that decodes into a WAV file is queued.
struct VXM_DECODE_STEP {
    int passKind;
    std::wstring input;
    CVXMMediaBase* media;
    int flag;
};
// Queues `decode` (its input and options set) writing the WAV file `wav`,
// then the compression of that file into apeOutput.
void QueueApeCompression(CFFMpegOpts& decode, const std::wstring& wav, const std::wstring& apeOutput,
                         VXM_JOB_QUEUE& queue, const VXM_DECODE_STEP& step);
// Joins the part files into joinedOutput (the concat list first, else by
// extension). Parts that hold their sound as PCM (`sound`: the options that
// encode it and name the container) are placed as the written parts tell and
// their sound is encoded once; such a join needs the list. APE parts are
// decoded into one WAV file that is compressed. 0, or -1 when the join cannot
// be built.
int BuildJoinRoute(CVXMMediaBase* media, COutputProfile* profile, const std::wstring& joinedOutput,
                   VXM_JOB_QUEUE& queue, const std::vector<std::wstring>& parts, const CCmdOpts* sound);
// Writes the join's list with each part placed after the one before it, as
// the written parts tell (see ProfileJoinPlacement.cpp). 0, or -1 when a part
// cannot be read or the list not written.
int PlaceJoinParts(const std::wstring& listPath, const std::vector<std::wstring>& parts);
