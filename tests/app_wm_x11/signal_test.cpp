// The program as the session ends it: SIGTERM with the options window open
// cancels the options and ends the program as closing its main window does,
// with exit code 0. Closed while it converts, answered Yes, it ends within
// moments and leaves no part of the output.
#include "platform/process.h"
#include "platform/text.h"
#include "support/pump.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string Xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(vxmtest::RunProgram(argv, &out), 0) << out;
    return out;
}

// The first window whose name matches, once it shows.
std::string ShownWindow(const std::string& pattern)
{
    std::string found;
    vxmtest::WaitFor("a window named " + pattern, [&] {
        return vxmtest::RunProgram({"xdotool", "search", "--onlyvisible", "--name", pattern}, &found) == 0;
    });
    return found.substr(0, found.find('\n'));
}

// The deadline of a wait that serves no window.
constexpr DWORD kDeadlineMs = std::chrono::milliseconds(vxmtest::kWaitDeadline).count();

// "X=..", "Y=.." lines of `xdotool getwindowgeometry --shell`.
std::map<std::string, int> Geometry(const std::string& window)
{
    std::map<std::string, int> values;
    std::istringstream lines(Xdotool({"getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos && line.substr(0, eq) != "WINDOW")
            values[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    return values;
}

TEST(EndOnSignal, WithTheOptionsOpenTheProgramEndsAsItsWindowClosesWithCodeZero)
{
    CChildProcess program;
    CChildOptions options;
    options.stdoutMode = EChildStream::Null;
    options.stderrMode = EChildStream::Null;
    ASSERT_TRUE(program.Start({Utf8ToWide(std::string(VXM_BIN_DIR) + "/VXMPro")}, options)) << program.LastError();

    // The main window shows; its options button, the first of the six at
    // the right end of the caption, opens the options.
    const std::string main = ShownWindow("^Vexmora Professional$");
    ASSERT_FALSE(main.empty());
    const auto box = Geometry(main);
    ASSERT_TRUE(box.count("X") && box.count("WIDTH"));
    Xdotool({"mousemove", std::to_string(box.at("X") + box.at("WIDTH") - 224), std::to_string(box.at("Y") + 24), "click",
             "1"});
    ASSERT_FALSE(ShownWindow("^(Options|Optionen)$").empty());

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.Terminate());
    int code = -1;
    ASSERT_TRUE(program.Wait(kDeadlineMs, &code)) << "the program still runs after the signal";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(stderr, "the program ended %lld ms after the signal\n", static_cast<long long>(took.count()));
    EXPECT_EQ(code, 0);
}

// The size of the conversion's output under way in the user's home (its
// name starts with ".vxmpart-"); -1 when there is none.
long long PartialOutputSize()
{
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(std::getenv("HOME"), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().filename().string().rfind(".vxmpart-", 0) == 0) return static_cast<long long>(it->file_size(ec));
    return -1;
}

// The middle of the Convert button: the first line of the screen with a run
// of its green wider than the format badges of the rows.
std::pair<int, int> ConvertButton()
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0, run = 0; x < screen.width(); ++x) {
            run = (screen.pixel(x, y) & 0xFFFFFF) == 0x2E7D32 ? run + 1 : 0;
            if (run == 100) return {x - 50, y + 10};
        }
    return {-1, -1};
}

TEST(EndOnClose, ClosedWhileCopyingFramesAndAnsweredYesTheProgramEndsAtOnceAndLeavesNoOutput)
{
    // Its stamps jump by 20 hours: the MP4 profile fills the gap with copies.
    vxmtest::CTempDir dir;
    const std::string clip = dir.File("Ferien – Lücke.mkv");
    ASSERT_TRUE(vxmtest::MakeStampGapVideo(clip));
    CChildProcess program;
    CChildOptions options;
    options.stdoutMode = EChildStream::Null;
    options.stderrMode = EChildStream::Null;
    ASSERT_TRUE(program.Start({Utf8ToWide(std::string(VXM_BIN_DIR) + "/VXMPro"), Utf8ToWide(clip)}, options))
        << program.LastError();
    const std::string main = ShownWindow("^Vexmora Professional$");
    ASSERT_FALSE(main.empty());

    // Convert (the file's row comes once it is read; the button moves up as
    // its hint goes), until more than the source's two seconds are written.
    ASSERT_TRUE(vxmtest::WaitFor("more than the source's two seconds written", [] {
        const auto [x, y] = ConvertButton();
        if (x >= 0 && PartialOutputSize() < 0)
            Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        return PartialOutputSize() >= (1 << 20);
    }));

    const auto box = Geometry(main);
    Xdotool({"mousemove", std::to_string(box.at("X") + box.at("WIDTH") - 22), std::to_string(box.at("Y") + 24), "click",
             "1"});
    ASSERT_TRUE(
        vxmtest::WaitFor("the question", [&] { return Xdotool({"getactivewindow"}).substr(0, main.size()) != main; }));
    const auto asked = std::chrono::steady_clock::now();
    Xdotool({"key", "Return"});  // Yes
    int code = -1;
    const bool ended = program.Wait(10000, &code);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    if (!ended) program.Kill();
    ASSERT_TRUE(ended) << "the program still runs 10 s after the close";
    std::fprintf(stderr, "the program ended %lld ms after the answer\n", static_cast<long long>(took.count()));
    EXPECT_LT(took.count(), 2000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(PartialOutputSize(), -1);
}

}  // namespace
