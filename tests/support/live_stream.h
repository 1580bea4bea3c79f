// A slow input made at test time: a named pipe that Debian's ffmpeg fills
// with a live MPEG-TS stream (320x240 H.264 and AAC) at its real rate, so
// whoever reads it takes as long as the stream lasts. Header only.
#pragma once
#include "platform/process.h"
#include "platform/text.h"
#include "support/test_media.h"

#include <string>

namespace vxmtest {

inline std::vector<std::string> LiveStreamArgs(int seconds, const std::string& path)
{
    return {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine", "-t",
            std::to_string(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-f", "mpegts",
            "-y", path};
}

// A clip of the stream's kind, as a file.
inline bool MakeLiveClip(const std::string& path, int seconds) { return RunFfmpeg(LiveStreamArgs(seconds, path)); }

class CLiveStream {
public:
    // The pipe at `path`; its writer waits for a reader and goes with the object.
    CLiveStream(const std::string& path, int seconds)
    {
        std::vector<std::wstring> args{L"ffmpeg", L"-loglevel", L"quiet", L"-re"};
        for (const std::string& arg : LiveStreamArgs(seconds, path)) args.push_back(Utf8ToWide(arg));
        CChildOptions quiet;
        quiet.stdoutMode = quiet.stderrMode = EChildStream::Null;
        m_up = RunProgram({"mkfifo", path}) == 0 && m_writer.Start(args, quiet);
    }
    bool IsUp() const { return m_up; }

private:
    CChildProcess m_writer;
    bool m_up = false;
};

}  // namespace vxmtest
