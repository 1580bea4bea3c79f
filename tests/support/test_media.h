// Test helpers: temporary folders and small media files made at test time
// with Debian's ffmpeg. No binary media live in the repository.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vxmtest {

// A fresh folder under the system temporary folder, removed with its content.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a program from an argument list (no shell) and returns its exit code,
// -1 when it could not start. Standard output and error go to `output` when given.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

// Runs Debian's ffmpeg with "-hide_banner -loglevel error -y" before `args`.
bool RunFfmpeg(const std::vector<std::string>& args);
// What Debian's ffprobe says of a file asked with `args` ("-show_entries ..."),
// in CSV without section names, fields split by "x" ("320x240").
std::string Ffprobe(const std::string& file, std::vector<std::string> args);

// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// `value` in `bytes` bytes, most significant first, as MP4 boxes and RTP write it.
std::string BigEndian(std::uint64_t value, int bytes);
// Splits a file in two at a multiple of `unit` bytes near its middle, as a
// camera or a disc splits one recording.
bool SplitFile(const std::string& whole, std::size_t unit, const std::string& first, const std::string& second);

// The standard clips, made once per build folder and shared by every test program.
struct TestMedia {
    std::string folder;
    std::string mp4;        // 2 s, 160x120 25 fps H.264 + 440 Hz sine AAC
    std::string mkv;        // same content, MPEG-4 part 2 + MP3 in Matroska
    std::string mp3;        // 2 s sine, audio only
    std::string wav;        // 2 s sine, 44.1 kHz stereo PCM
    std::string subtitled;  // MKV with video, audio and one SRT subtitle stream
    std::string srt;        // the subtitle file on its own
    std::string corrupt;    // a truncated MP4 (first 3000 bytes)
};
const TestMedia& GetTestMedia();

// Makes one clip of the given seconds and size with ffmpeg's test sources.
bool MakeVideoClip(const std::string& path, double seconds = 2.0, int width = 160, int height = 120,
                   const std::vector<std::string>& extraOutputArgs = {});

// Two seconds of 320x240 H.264 whose stamps jump by 20 hours after the
// first: a constant-rate output fills the gap with copies of one frame.
bool MakeStampGapVideo(const std::string& path);

// A TV capture as broadcasts hold it: the picture and sound (if any) of
// `clip`, then a teletext track whose language field holds bytes of no
// language, with the subtitle page "Videotext" from 0 s, DVB subtitles in
// English for the hearing impaired, and DVB subtitles whose field lists
// "ita,ITA,eng" (without packets), and an AAC and an H.264 stream that have
// no frame.
bool MakeBroadcastCapture(const std::string& path, const std::string& clip);
// A capture of a multiplex: two channels of 2 s (H.264 and MP2), each on its
// own clock, the second 20 hours on: "One" 640x360 (streams 0 and 1), "Two"
// 1280x720 in negative colours (streams 2 and 3), and a radio service that
// lists both sounds, by which the file spans 20 hours.
bool MakeMultiplexCapture(const std::string& path);
// One channel of 2 s, 640x360, whose clock then jumps 20 hours for 2 s more.
bool MakeClockJumpCapture(const std::string& path);
// A stereo 44.1 kHz WAV of `dataBytes` of silence whose samples are a hole on
// disk: gigabytes cost nothing (a file system without holes stores them).
bool MakeSparseSilence(const std::string& path, std::uint32_t dataBytes);
// `clip` (an MP4) encrypted by Debian's ffmpeg as streaming services do
// (Common Encryption, AES-CTR). With `clearSamples` its tracks keep their
// protection boxes but hold the clip's own samples, which carry no
// encryption (no sample encryption boxes, tracks not protected by default).
bool MakeEncryptedMp4(const std::string& clip, const std::string& path, bool clearSamples = false);
// A phone's 3GP of the AMR-NB or AMR-WB sound of `amr` (a file of AMR's own
// storage format, "#!AMR" and its frames), whose samples hold the counts of
// frames of `framesPerSample` in turn, as phones keep 0.1 s or 1 s in one.
bool MakeAmr3gp(const std::string& amr, const std::string& path, const std::vector<int>& framesPerSample);
// Scrambles every packet of `pids` in the transport stream `path` as pay TV
// does: its transport_scrambling_control names the even key, its payload is
// garbled.
bool ScrambleTransportPackets(const std::string& path, const std::vector<int>& pids);
// A copy of `file` whose every `from` (bytes) reads `to` (as many bytes);
// false when it holds none.
bool CopyReplacing(const std::string& file, const std::string& path, const std::string& from, const std::string& to);

// What any change to a file alters, without reading all of a long one: its
// inode (a copy renamed over it), size, mode, times (the change time moves
// with every write) and its first and last 64 KiB.
std::string FileFingerprint(const std::string& path);

}  // namespace vxmtest
