/*
 * Builds media files for tests, mostly by running ffmpeg through RunProgram, which starts a
 * program without a shell and collects what it prints. Some files are then edited byte by byte:
 * transport-stream tables are written or extended by hand with a fresh CRC, an encrypted MP4 gets
 * its clear samples back, and a 3GP is put together box by box from an AMR stream. GetTestMedia
 * builds the shared clip set once per process, under a file lock, and processes that come later
 * reuse it once its stamp file exists. The other helpers read, split, patch, scramble or
 * fingerprint files so tests can compare them.
 */
#include "support/test_media.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace vxmtest {
namespace fs = std::filesystem;

// mkdtemp replaces the six X with a unique name and creates the folder. If it fails, m_path stays
// empty, so Path() is empty and the destructor removes nothing.
CTempDir::CTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "vxmtest-XXXXXX").string();
    // mkdtemp writes into its argument, so the pattern is copied into a writable buffer that ends
    // in NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()))
        m_path = buf.data();
}

CTempDir::~CTempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}

int RunProgram(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty())
        return -1;
    // posix_spawnp takes a char* array that ends in a null pointer. These pointers point into
    // argv's strings.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipefd[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads from /dev/null, so a child that reads its input gets end of file at
    // once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output) {
        if (::pipe(pipefd) != 0)
            return -1;
        // Standard output and error both go to the pipe's write end, so `output` holds them mixed
        // in the order they were written. The child then closes its original pipe descriptors.
        posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipefd[0]);
        posix_spawn_file_actions_addclose(&actions, pipefd[1]);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipefd[1]);
        if (rc == 0) {
            char chunk[4096];
            ssize_t n;
            // All output is read before waitpid, so a child that fills the pipe buffer is not left
            // blocked while the parent waits for it.
            while ((n = ::read(pipefd[0], chunk, sizeof chunk)) > 0)
                output->append(chunk, static_cast<size_t>(n));
        }
        ::close(pipefd[0]);
    }
    if (rc != 0)
        return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error returns -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A normal exit returns its status. A child killed by a signal returns 128 plus the signal
    // number, e.g. 137 for signal 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool RunFfmpeg(const std::vector<std::string>& args)
{
    // -nostdin keeps ffmpeg off standard input, and -y overwrites an existing output, so reruns
    // into the same path work.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int rc = RunProgram(argv, &out);
    if (rc != 0)
        std::fprintf(stderr, "ffmpeg failed (%d): %s\n", rc, out.c_str());
    return rc == 0;
}

bool MakeVideoClip(const std::string& path, double seconds, int width, int height,
                   const std::vector<std::string>& extraOutputArgs)
{
    // std::to_string gives six decimals: 2.0 becomes "2.000000".
    std::string d = std::to_string(seconds);
    // Two inputs, a 25 fps test pattern and a 440 Hz tone at 44.1 kHz, each `seconds` long;
    // -shortest ends the output with the shorter one.
    std::vector<std::string> args = {
        "-f", "lavfi", "-i", "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=25:duration=" + d,
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + d,
        "-shortest"};
    // The extra arguments come after the inputs and before the path, so they apply to the output.
    args.insert(args.end(), extraOutputArgs.begin(), extraOutputArgs.end());
    args.push_back(path);
    return RunFfmpeg(args);
}

bool MakeStampGapVideo(const std::string& path)
{
    // setpts adds 72000 s to every frame with N >= 25, which at 25 fps is every frame after the
    // first second. Dividing by TB turns seconds into time-base units, and the comma is escaped
    // for the filter parser.
    return RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-vf", "setpts=PTS+gte(N\\,25)*72000/TB", "-c:v",
                      "libx264", path});
}

namespace {

using namespace std::string_literals;

// A table section with MPEG-2's CRC-32 after it.
std::string Section(std::string body)
{
    // Bitwise CRC-32, most significant bit first: it starts at all ones, uses polynomial
    // 0x04C11DB7, feeds each byte into the top eight bits and has no final inversion.
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : body) {
        crc ^= std::uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    // The CRC is appended most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8) body += char(crc >> shift);
    return body;
}

std::string TsPacket(int pid, const std::string& payload, char flags = '\x10')
{
    // Four header bytes: the sync byte; the payload-unit-start bit with the PID's high bits; the
    // PID's low byte; and `flags`, which by default marks payload only with continuity counter 0.
    // The payload must fit in 184 bytes.
    std::string p = std::string{'\x47', char(0x40 | pid >> 8), char(pid), flags} + payload;
    // The rest of the 188 bytes is filled with 0xFF.
    return p + std::string(188 - p.size(), '\xFF');
}

// Teletext page 888 at 1 s, flagged as subtitles, with `text` boxed on row 22;
// the next page's header ends it. A clock reference goes before it.
std::string TeletextSubtitle(const std::string& text)
{
    static const unsigned char hamming[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                              0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
    // Gives each byte odd parity: it keeps the low seven bits and sets bit 7 only when those bits
    // hold an even number of ones.
    auto odd = [](unsigned char c) { return char(__builtin_parity(c & 0x7F) ? c & 0x7F : c | 0x80); };
    auto line = [&](int row, std::string data) {  // a data unit, its bytes sent last bit first
        std::string unit = {'\x03', '\x2C', '\xE7', '\xE4'};
        // After four fixed bytes, each unit holds two address bytes taken from `hamming` by row
        // number, then the data. The multiply, mask and modulo 1023 reverse each byte's bits, e.g.
        // 0x01 becomes 0x80.
        for (unsigned char c : char(hamming[(row & 1) << 3]) + (char(hamming[row >> 1]) + data))
            unit += char((c * 0x0202020202ULL & 0x010884422010ULL) % 1023);
        return unit;
    };
    auto header = [&](int page) {  // erase, subtitle and suppress-header flags
        std::string data;
        // page & 15 and page >> 4 split 0x88 into 8 and 8. Every nibble goes through `hamming`,
        // and 32 odd-parity spaces fill the rest of the header row.
        for (int n : {page & 15, page >> 4, 0, 8, 0, 8, 1, 0}) data += char(hamming[n]);
        return line(0, data + std::string(32, odd(' ')));
    };
    // The text sits between two control bytes on each side and is padded with spaces to the 40
    // columns of a row. Then every byte gets odd parity.
    std::string row = "\x0B\x0B" + text + "\x0A\x0A";
    row.resize(40, ' ');
    for (char& c : row) c = odd(static_cast<unsigned char>(c));
    // Fourteen header bytes, given with an explicit length because they hold NULs, then 31 bytes
    // of 0xFF and the byte 0x10. Then come page 888's header, row 22, and page 889's header.
    const std::string pes = std::string("\0\0\1\xBD\0\xB2\x84\x80\x24\x21\0\x05\xBF\x21", 14) + std::string(31, '\xFF') +
                            '\x10' + header(0x88) + line(22, row) + header(0x89);
    const std::string clock("\xB7\x10\0\0\xAF\xC8\x7E\0", 8);  // PCR of 1 s
    // The clock travels alone in a packet on PID 0x1FF whose flags mark an adaptation field only,
    // ahead of the teletext packet on PID 0x101.
    return TsPacket(0x1FF, clock, '\x20') + TsPacket(0x101, pes);
}

// Adds a stream of `type` on `pid` to every program map of a transport stream.
void AddProgramStream(const std::string& path, char type, int pid)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Walks whole 188-byte packets; a partial packet at the end is left unchanged.
    for (size_t at = 0; at + 188 <= bytes.size(); at += 188) {
        std::string p = bytes.substr(at, 188);
        // Only packets that start a payload, have no adaptation field, have pointer field 0 and
        // carry table id 0x02 are rewritten. So each program map must fit in one packet.
        if (!(p[1] & 0x40) || (p[3] & 0x30) != 0x10 || p[4] != 0 || p[5] != 0x02) continue;
        const int length = (p[6] & 0x0F) << 8 | static_cast<unsigned char>(p[7]);
        // 3 + length spans the section from its table id through its CRC; minus 4 drops the old
        // CRC. The new five-byte entry holds the stream type, the PID with its reserved bits set,
        // and an empty descriptor loop.
        std::string body = p.substr(5, 3 + length - 4) + type + char(0xE0 | pid >> 8) + char(pid) + "\xF0\0"s;
        // The section length grows by the entry's 5 bytes, e.g. 0x17 becomes 0x1C.
        body[1] = char(0xB0 | (length + 5) >> 8);
        body[2] = char(length + 5);
        // Section appends a new CRC. The new packet keeps the old header bytes 1 to 3 and the
        // pointer field, and replaces the old packet in place.
        bytes.replace(at, 188, TsPacket(0, p.substr(4, 1) + Section(body)).replace(1, 3, p.substr(1, 3)));
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

namespace {
// A channel's 2 s in a transport stream, its clock `hours` on.
bool MakeChannel(const std::string& path, int width, int height, int hours, bool negative = false)
{
    const std::string at = path + ".at0.ts";
    std::vector<std::string> codecs = {"-c:v", "libx264", "-c:a", "mp2"};
    if (negative) codecs.insert(codecs.end(), {"-vf", "negate"});
    // With no offset the clip goes straight to `path`; otherwise it goes to a temporary file that
    // is then shifted.
    if (!MakeVideoClip(hours ? at : path, 2.0, width, height, codecs)) return false;
    if (!hours) return true;
    // A stream copy with -output_ts_offset moves every timestamp by hours * 3600 seconds, e.g.
    // 72000 for 20 hours.
    const bool moved = RunFfmpeg({"-i", at, "-c", "copy", "-output_ts_offset", std::to_string(hours * 3600), path});
    // The temporary file is removed whether the shift succeeded or not.
    std::remove(at.c_str());
    return moved;
}
}  // namespace

bool MakeMultiplexCapture(const std::string& path)
{
    const std::string one = path + ".one.ts", two = path + ".two.ts";
    // -copyts on both inputs and on the output keeps each channel's own clock instead of starting
    // both at zero. Output streams follow the map order, 0 and 1 from `one` and 2 and 3 from
    // `two`, so Radio's 1 and 3 are the two sounds.
    const bool made = MakeChannel(one, 640, 360, 0) && MakeChannel(two, 1280, 720, 20, true) &&
                      RunFfmpeg({"-copyts", "-i", one, "-copyts", "-i", two, "-map", "0:v", "-map", "0:a", "-map",
                                 "1:v", "-map", "1:a", "-c", "copy", "-copyts", "-muxdelay", "0", "-program",
                                 "title=One:st=0:st=1", "-program", "title=Two:st=2:st=3", "-program",
                                 "title=Radio:st=1:st=3", path});
    // The parts are removed on success and on failure alike.
    for (const std::string& part : {one, two}) std::remove(part.c_str());
    return made;
}

bool MakeClockJumpCapture(const std::string& path)
{
    const std::string before = path + ".before.ts", after = path + ".after.ts";
    // A transport stream is a series of fixed-size packets, so the two files are joined byte for
    // byte. The cast reads the output stream's state after both copies.
    const bool made = MakeChannel(before, 640, 360, 0) && MakeChannel(after, 640, 360, 20) &&
                      static_cast<bool>(std::ofstream(path, std::ios::binary)
                                        << std::ifstream(before, std::ios::binary).rdbuf()
                                        << std::ifstream(after, std::ios::binary).rdbuf());
    for (const std::string& part : {before, after}) std::remove(part.c_str());
    return made;
}

bool MakeBroadcastCapture(const std::string& path, const std::string& clip)
{
    // The program's tables and a teletext page; ffmpeg copies their tracks
    // beside the clip's.
    const std::string streams = "\x06\xE1\x01\xF0\x07\x56\x05\xB4nd\x10\x88"s +
                                "\x06\xE1\x02\xF0\x0A\x59\x08" "eng\x20\x00\x01\x00\x01"s +
                                "\x06\xE1\x03\xF0\x1A\x59\x18" "ita\x10\x00\x02\x00\x02" "ITA\x10\x00\x02\x00\x02"
                                "eng\x10\x00\x02\x00\x02"s;
    // The length byte counts the 9 bytes that follow it, then the stream entries, then the 4-byte
    // CRC, hence 13 + streams.size(). It must stay below 256.
    const std::string pmt = "\x02\xB0"s + char(13 + streams.size()) + "\x00\x01\xC1\x00\x00\xE1\xFF\xF0\x00"s + streams;
    const std::string tables = path + ".tables.ts";
    // Each section follows a zero pointer field: the association table on PID 0, the program map
    // on PID 0x100, then the clock and teletext packets.
    std::ofstream(tables, std::ios::binary)
        << TsPacket(0, '\0' + Section("\x00\xB0\x0D\x00\x01\xC1\x00\x00\x00\x01\xE1\x00"s))
        << TsPacket(0x100, '\0' + Section(pmt)) << TeletextSubtitle("Videotext");
    // 0:a? maps the clip's audio only when there is some, and -map 1 takes every track ffmpeg
    // finds in the tables file.
    const bool made = RunFfmpeg({"-i", clip, "-i", tables, "-map", "0:v", "-map", "0:a?", "-map", "1", "-c:v",
                                 "libx264", "-c:a", "mp2", "-c:s", "copy", path});
    std::remove(tables.c_str());
    // Streams the muxer would not write: AAC and H.264 without a frame.
    AddProgramStream(path, '\x0F', 0x1F0);
    AddProgramStream(path, '\x1B', 0x1F1);
    return made;
}

namespace {

// The clips are shared by every test process of a build: made once under a
// file lock in the build's tests folder, marked complete by a stamp file.
struct MediaFolder {
    std::string path;
    std::string File(const std::string& name) const { return path + "/" + name; }
};

TestMedia MakeAll()
{
    TestMedia m;
    // The folder is under VXM_BINARY_DIR, so every test program of that build shares it.
    MediaFolder dir{std::string(VXM_BINARY_DIR) + "/tests/media"};
    std::error_code ec;
    fs::create_directories(dir.path, ec);
    m.folder = dir.path;
    // An exclusive flock on .lock makes other processes wait here until this one's descriptor
    // closes. If the lock file cannot be opened, MakeAll goes on without the lock.
    int lock = ::open(dir.File(".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    // Closing the descriptor on every return releases the lock.
    struct Unlock {
        int fd;
        ~Unlock() { if (fd >= 0) ::close(fd); }
    } unlock{lock};
    m.mp4 = dir.File("clip.mp4");
    m.mkv = dir.File("clip.mkv");
    m.mp3 = dir.File("tone.mp3");
    m.wav = dir.File("tone.wav");
    m.srt = dir.File("subs.srt");
    m.subtitled = dir.File("subtitled.mkv");
    m.corrupt = dir.File("corrupt.mp4");
    // The stamp is checked while the lock is held and written only after all files, so a build
    // stopped halfway leaves no stamp and is redone.
    const std::string stamp = dir.File(".complete-v1");
    if (fs::exists(stamp))
        return m;

    MakeVideoClip(m.mp4, 2.0, 160, 120, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    MakeVideoClip(m.mkv, 2.0, 160, 120, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a", "libmp3lame", m.mp3});
    RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a", "pcm_s16le", m.wav});
    {
        std::ofstream srt(m.srt);
        srt << "1\n00:00:00,000 --> 00:00:01,000\nFirst line\n\n2\n00:00:01,000 --> 00:00:02,000\nSecond line\n";
    }
    // Copies every stream of the Matroska clip and adds the SRT file as an srt subtitle track.
    RunFfmpeg({"-i", m.mkv, "-i", m.srt, "-map", "0", "-map", "1", "-c", "copy", "-c:s", "srt", m.subtitled});
    {
        std::ifstream in(m.mp4, std::ios::binary);
        std::vector<char> head(3000);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream out(m.corrupt, std::ios::binary);
        // gcount limits the copy to what was read, so a clip shorter than 3000 bytes is copied
        // whole.
        out.write(head.data(), in.gcount());
    }
    std::ofstream(stamp) << "ok\n";
    return m;
}

}  // namespace

const TestMedia& GetTestMedia()
{
    static std::once_flag once;
    static TestMedia media;
    // call_once builds the set once per process, even when several threads call here; later calls
    // return the same object.
    std::call_once(once, [] { media = MakeAll(); });
    return media;
}

bool MakeSparseSilence(const std::string& path, std::uint32_t dataBytes)
{
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::ofstream out(path, std::ios::binary);
    // The 44-byte header: a RIFF size of 36 header bytes plus the data; a 16-byte fmt chunk with
    // format 1, 2 channels, 44100 Hz, 44100 * 4 bytes per second, 4-byte frames and 16 bits; then
    // the data chunk's size.
    out << "RIFF" << u32(36 + dataBytes) << "WAVE" << "fmt " << u32(16) << u16(1) << u16(2) << u32(44100)
        << u32(44100 * 4) << u16(4) << u16(16) << "data" << u32(dataBytes);
    out.close();
    std::error_code ec;
    // resize_file extends the file past the header without writing; the new bytes read as zeros,
    // which is silence in 16-bit PCM. The sum is widened to 64 bits so 44 + dataBytes cannot wrap.
    std::filesystem::resize_file(path, 44 + std::uint64_t{dataBytes}, ec);
    return out && !ec;
}

std::string Ffprobe(const std::string& file, std::vector<std::string> args)
{
    // The caller's options go between "-v error" and the output format, and the file comes last.
    // The exit code is ignored, so a failure shows up as ffprobe's error text.
    args.insert(args.begin(), {"ffprobe", "-v", "error"});
    args.insert(args.end(), {"-of", "csv=p=0:s=x", file});
    std::string out;
    RunProgram(args, &out);
    return out;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string BigEndian(std::uint64_t value, int bytes)
{
    std::string out;
    // Writes the low `bytes` bytes, highest first: BigEndian(0x0102, 4) gives 00 00 01 02. Bytes
    // above that count are dropped.
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

bool SplitFile(const std::string& whole, std::size_t unit, const std::string& first, const std::string& second)
{
    const std::string bytes = ReadBytes(whole);
    // Half the size, rounded down to a multiple of `unit`: 1000 bytes with unit 188 give 500 / 188
    // = 2, so the cut is at 376. A file smaller than two units gives 0 and returns false.
    const std::size_t at = bytes.size() / 2 / unit * unit;
    return at > 0 && std::ofstream(first, std::ios::binary) << bytes.substr(0, at) &&
           std::ofstream(second, std::ios::binary) << bytes.substr(at);
}

bool CopyReplacing(const std::string& file, const std::string& path, const std::string& from, const std::string& to)
{
    std::string bytes = ReadBytes(file);
    size_t count = 0;
    // Each search resumes after the text just inserted, so inserted text is never searched again.
    // count is the number of replacements; with none, no file is written.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()), count++)
        bytes.replace(at, from.size(), to);
    return count > 0 && std::ofstream(path, std::ios::binary) << bytes;
}

bool ScrambleTransportPackets(const std::string& path, const std::vector<int>& pids)
{
    std::string bytes = ReadBytes(path);
    size_t scrambled = 0;
    for (size_t at = 0; at + 188 <= bytes.size(); at += 188) {
        const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[at + i])); };
        // The PID is the low five bits of byte 1 followed by byte 2. Packets on other PIDs stay as
        // they are.
        const int pid = (byte(1) & 0x1f) << 8 | byte(2);
        if (std::find(pids.begin(), pids.end(), pid) == pids.end()) continue;
        // Setting bit 7 of byte 3 makes the two scrambling-control bits 10.
        bytes[at + 3] = static_cast<char>(bytes[at + 3] | 0x80);
        // When the adaptation-field flag 0x20 is set, the payload starts after the field's length
        // byte and that many bytes. Only the payload is XORed with 0x5a, so the adaptation field
        // stays readable.
        const size_t payload = at + 4 + ((byte(3) & 0x20) ? 1 + byte(4) : 0);
        for (size_t i = payload; i < at + 188; i++) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        scrambled++;
    }
    return scrambled > 0 && std::ofstream(path, std::ios::binary) << bytes;
}

bool MakeEncryptedMp4(const std::string& clip, const std::string& path, bool clearSamples)
{
    // Without clearSamples the encrypted output goes straight to `path`, and the plain copy is
    // only made and removed.
    const std::string plain = path + ".plain.mp4", encrypted = clearSamples ? path + ".encrypted.mp4" : path;
    if (!RunFfmpeg({"-i", clip, "-c", "copy", plain}) ||
        !RunFfmpeg({"-i", clip, "-c", "copy", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key",
                    "76a6c65c5ea762046bd749a2e632ccbb", "-encryption_kid", "a7e61c373e219033c21091fa607bf3b8",
                    encrypted}))
        return false;
    std::ifstream a(plain, std::ios::binary), b(encrypted, std::ios::binary);
    const std::string clear((std::istreambuf_iterator<char>(a)), {});
    std::string bytes((std::istreambuf_iterator<char>(b)), {});
    std::remove(plain.c_str());
    if (!clearSamples) return true;
    std::remove(encrypted.c_str());
    // Encryption keeps each sample's size and place: the clear samples where they were.
    const auto box = [](const std::string& file) {
        // Finds the first "mdat" and reads the 32-bit size in the 4 bytes before it. Returns the
        // box's start and size, or {0, 0} when there is no such box.
        const size_t at = file.find("mdat");
        if (at < 4 || at == std::string::npos) return std::pair<size_t, size_t>{0, 0};
        const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(file[at - 4 + i])); };
        return std::pair<size_t, size_t>{at - 4, byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)};
    };
    // The splice goes ahead only when the media data box has the same place and size in both files
    // and is not empty.
    if (box(bytes) != box(clear) || box(bytes).second == 0) return false;
    bytes.replace(box(bytes).first, box(bytes).second, clear, box(clear).first, box(clear).second);
    for (const char* box : {"senc", "saio", "saiz"})
        for (size_t at = bytes.find(box); at != std::string::npos; at = bytes.find(box, at)) bytes.replace(at, 4, "free");
    // Sets the byte 10 past the "tenc" type name in every tenc box.
    for (size_t at = bytes.find("tenc"); at != std::string::npos; at = bytes.find("tenc", at + 1))
        bytes[at + 10] = '\0';  // default_isProtected
    return static_cast<bool>(std::ofstream(path, std::ios::binary) << bytes);
}

std::string FileFingerprint(const std::string& path)
{
    struct stat st {};
    // A path that stat cannot read gives "missing", which differs from the fingerprint of any
    // existing file.
    if (stat(path.c_str(), &st) != 0) return "missing";
    std::string print = std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
                        std::to_string(st.st_ctim.tv_nsec) + "\n";
    // Up to 64 KiB from each end. For a file of 64 KiB or less, head and tail are the whole file;
    // an empty file gives both empty.
    const std::streamoff part = std::min<std::streamoff>(65536, st.st_size);
    std::ifstream in(path, std::ios::binary);
    std::string head(static_cast<size_t>(part), '\0'), tail(static_cast<size_t>(part), '\0');
    in.read(head.data(), part);
    in.seekg(-part, std::ios::end);
    in.read(tail.data(), part);
    return print + head + tail;
}


namespace {

std::string Box(const char* type, const std::string& body)
{
    // The 32-bit size counts the 8 header bytes plus the body.
    return BigEndian(8 + body.size(), 4) + type + body;
}

// A box of version 0 with its flags.
std::string FullBox(const char* type, uint32_t flags, const std::string& body)
{
    // The 4 bytes hold version 0 in the top byte and `flags` in the lower three, so flags must
    // stay below 2^24.
    return Box(type, BigEndian(flags, 4) + body);
}

}  // namespace

bool MakeAmr3gp(const std::string& amr, const std::string& path, const std::vector<int>& framesPerSample)
{
    const std::string bytes = ReadBytes(amr);
    // Accepts "#!AMR-WB\n" (9 bytes) or "#!AMR\n" (6 bytes). Anything else, or an empty
    // framesPerSample, returns false.
    const bool wide = bytes.rfind("#!AMR-WB\n", 0) == 0;
    if ((!wide && bytes.rfind("#!AMR\n", 0) != 0) || framesPerSample.empty()) return false;
    // Bytes of each frame type, header included (3GPP TS 26.101 and 26.201).
    static const int kNarrow[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 1, 1, 1, 1, 1, 1, 1};
    static const int kWide[16] = {18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 1, 1, 1, 1, 1, 1};
    // Chosen once through a pointer: GCC 12 with -fsanitize=undefined reads a
    // conditional of two arrays, indexed, from the wrong place.
    const int* const frameBytes = wide ? kWide : kNarrow;
    const uint32_t rate = wide ? 16000 : 8000, frameSamples = wide ? 320 : 160;
    // The samples, their sizes and their lengths in runs of one length.
    std::string mdat, sizes, times;
    uint64_t total = 0;
    uint32_t samples = 0, runs = 0, runLength = 0, runTicks = 0;
    const auto endRun = [&] {
        if (runLength > 0) times += BigEndian(runLength, 4) + BigEndian(runTicks, 4), ++runs;
    };
    // Frames start right after the header line. Each pass makes one sample from the next count in
    // framesPerSample, cycling through it: {5, 10} gives samples of 5, 10, 5, ... frames. The last
    // sample may hold fewer.
    for (size_t at = wide ? 9 : 6, start = at; at < bytes.size(); ++samples, start = at) {
        uint32_t frames = 0;
        for (; frames < uint32_t(framesPerSample[samples % framesPerSample.size()]) && at < bytes.size(); ++frames)
            at += frameBytes[(static_cast<unsigned char>(bytes[at]) >> 3) & 0x0f];
        mdat += bytes.substr(start, at - start);
        // The last frame may claim more bytes than are left, so its size is cut off at the end of
        // the file; substr cuts mdat the same way.
        sizes += BigEndian(std::min(at, bytes.size()) - start, 4);
        // Each frame counts 160 ticks at 8000 Hz or 320 at 16000, so 5 narrowband frames give 800
        // ticks.
        const uint32_t ticks = frames * frameSamples;
        // Consecutive samples of equal length share one stts entry. A new length closes the run:
        // lengths 800, 800, 400 give (2, 800) and (1, 400).
        if (ticks != runTicks) endRun(), runLength = 0, runTicks = ticks;
        ++runLength;
        total += ticks;
    }
    endRun();
    // The movie and track headers count 1000 ticks per second, so 16000 ticks at 8000 Hz give
    // 2000.
    const uint64_t ms = total * 1000 / rate;
    // The identity matrix, in 16.16 and 2.30 fixed point.
    const std::string matrix = BigEndian(0x10000, 4) + std::string(12, '\0') + BigEndian(0x10000, 4) +
                               std::string(12, '\0') + BigEndian(0x40000000, 4);
    const std::string ftyp = Box("ftyp", "3gp4" + BigEndian(0, 4) + "3gp4isom");
    // Six reserved bytes, data reference 1, eight zero bytes, 2 channels, 16 bits, four zero
    // bytes, then the rate in 16.16 fixed point.
    const std::string entry = Box(wide ? "sawb" : "samr", std::string(6, '\0') + BigEndian(1, 2) +
                                                              std::string(8, '\0') + BigEndian(2, 2) +
                                                              BigEndian(16, 2) + BigEndian(0, 4) + BigEndian(rate << 16, 4));
    // All samples sit in one chunk: stsc gives chunk 1 every sample with description 1, stsz lists
    // each size after a default of 0, and stco points just past the mdat header that follows ftyp.
    const std::string stbl =
        Box("stbl", FullBox("stsd", 0, BigEndian(1, 4) + entry) + FullBox("stts", 0, BigEndian(runs, 4) + times) +
                        FullBox("stsc", 0, BigEndian(1, 4) + BigEndian(1, 4) + BigEndian(samples, 4) + BigEndian(1, 4)) +
                        FullBox("stsz", 0, BigEndian(0, 4) + BigEndian(samples, 4) + sizes) +
                        FullBox("stco", 0, BigEndian(1, 4) + BigEndian(ftyp.size() + 8, 4)));
    const std::string minf = Box("minf", FullBox("smhd", 0, BigEndian(0, 4)) +
                                             Box("dinf", FullBox("dref", 0, BigEndian(1, 4) + FullBox("url ", 1, ""))) + stbl);
    const std::string mdia =
        Box("mdia", FullBox("mdhd", 0, BigEndian(0, 8) + BigEndian(rate, 4) + BigEndian(total, 4) + BigEndian(0x15c7, 2) + BigEndian(0, 2)) +
                        FullBox("hdlr", 0, BigEndian(0, 4) + "soun" + std::string(12, '\0') + "SoundHandler" + '\0') + minf);
    const std::string tkhd = FullBox("tkhd", 7, BigEndian(0, 8) + BigEndian(1, 4) + BigEndian(0, 4) + BigEndian(ms, 4) +
                                                    std::string(8, '\0') + BigEndian(0, 4) + BigEndian(0x100, 2) +
                                                    BigEndian(0, 2) + matrix + BigEndian(0, 8));
    // The last field, 2, is one past the ID of the only track.
    const std::string mvhd = FullBox("mvhd", 0, BigEndian(0, 8) + BigEndian(1000, 4) + BigEndian(ms, 4) +
                                                    BigEndian(0x10000, 4) + BigEndian(0x100, 2) + std::string(10, '\0') +
                                                    matrix + std::string(24, '\0') + BigEndian(2, 4));
    std::ofstream out(path, std::ios::binary);
    // The order ftyp, mdat, moov is the one stco's offset assumes.
    out << ftyp << Box("mdat", mdat) << Box("moov", mvhd + Box("trak", tkhd + mdia));
    return static_cast<bool>(out);
}

}  // namespace vxmtest
