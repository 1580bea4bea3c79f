/*
 * Writes the text files that external tools read during a conversion: an AviSynth script that
 * makes 3D from 2D video, and a list of inputs for FFmpeg's concat reader. The script is built as
 * one string from fixed blocks chosen by the output mode. It is then written to a new or given
 * path, with the index cache name reserved beside it in the temporary folder. The concat list is
 * also built in memory before it is written, and a failed write removes the file.
 */
#include "ToolFiles.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "VXMUtils.h"

namespace {

namespace fs = std::filesystem;

// Owns a stdio file; closes it on every path.
struct CFileCloser {
    // unique_ptr skips the deleter when it holds null, so fclose only ever sees an opened file.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, CFileCloser>;

FilePtr OpenForWriting(const std::wstring& path)
{
    return FilePtr(std::fopen(WideToUtf8(path).c_str(), "w"));
}

// A fixed folder of the installation holding the AviSynth plug-ins.
std::string PluginFolder()
{
    return WideToUtf8(GetProgramFolder() + L"/avisynth");
}

// Modes with no case of their own, 24 among them, get the red-cyan line.
const char* OutputComment(int mode)
{
    switch (mode) {
    case 9:
        return "## Output the two video frames in anaglyph yellow-blue (yellow-blue glasses)\n";
    case 12: case 13: case 14: case 15:
        return "## Output the two video frames in a side-by-side / parallel format\n";
    case 16: case 17: case 18: case 19:
        return "## Output the two video frames in a Above/Below format (like Sony?)\n";
    case 20: case 21:
        return "## Output two video frames in Interlaced mode\n";
    case 22: case 23:
        return "## Output the two video frames in a page flipping format for shutter glasses etc.\n";
    default:
        return "## Output the two video frames in anaglyph red-cyan (red-cyan glasses)\n";
    }
}

// The stacked picture is scaled back to the first frame's size, with the width rounded down to a
// multiple of 4 (1282 becomes 1280).
std::string ScaledStack(const char* stack)
{
    return std::string("    video3d = ") + stack +
           "\n \tvw = width(f1)\n \tvh = height(f1)\n \tvw = vw - vw % 4\n"
           " \tvideo3d = video3d.swscale(width = vw, height = vh)\n \treturn video3d";
}

std::string OutputBlock(int mode)
{
    if (mode >= 12 && mode <= 19) {
        // Side by side (12-15) or one above the other (16-19), each as f1 f2
        // and f2 f1; the last two of each four scale the stacked picture.
        const int k = mode - 12;
        // E.g. mode 15 gives k 3, so StackHorizontal(f2, f1) is then scaled; mode 16 gives k 4, so
        // StackVertical(f1, f2) is only converted to yv12.
        const std::string stack =
            std::string(k < 4 ? "StackHorizontal" : "StackVertical") + (k % 2 ? "(f2, f1)" : "(f1, f2)");
        if (k % 4 >= 2)
            return ScaledStack(stack.c_str());
        return "    video3d = " + stack + ".swscale(colorspace=\"yv12\")\n \treturn video3d";
    }
    switch (mode) {
    case 9:
        return "    f1 = f1.ConvertToYV12(matrix=\"PC.601\").tweak(bright=12.5, sat=1.25, coring=false)\n"
               " \tf1 = f1.ConvertToRGB32\n \tf1 = f1.Levels(0, 1.05, 255, 0, 255, coring=false)\n"
               " \tMergeRGB(f2.ShowRed, f1.ShowGreen, f1.ShowBlue)\n";
    case 20: case 21:
        return "    f1 = SeparateFields(f1)\n \tf1 = SelectEven(f1)\n \tf2 = SeparateFields(f2)\n"
               " \tf2 = SelectOdd(f2)\n \tinterleave(f2,f1)\n \tAssumeFieldBased()\n \tweave()\n";
    case 22:
        return "    f1 = f1.ConvertToYV12.Tweak(Bright=30)\n\tf2 = f2.ConvertToYV12.Tweak(Bright=30)\n"
               "\tInterleave(f2,f1)\n";
    case 23:
        return "    f1 = f1.ConvertToYV12.Tweak(Bright=30)\n \tf2 = f2.ConvertToYV12.Tweak(Bright=30)\n"
               " \tInterleave(f1,f2)\n";
    case 24:
        return "    final=MergeRGB(f1.ShowRed, f2.ShowGreen, f2.ShowBlue)\n"
               "\tfinal = final.swscale(colorspace=\"yv12\", width = OutputWidth, height = OutputHeight)\n"
               "\treturn final";
    // Red-cyan: the red channel comes from f2 here and from f1 in mode 24, and both are scaled to
    // the set output size.
    default:
        return "    final=MergeRGB(f2.ShowRed, f1.ShowGreen, f1.ShowBlue)\n"
               "\tfinal = final.swscale(colorspace=\"yv12\", width = OutputWidth, height = OutputHeight)\n"
               "\treturn final";
    }
}

// A name in the temporary folder for a file that a tool writes itself:
// taken exclusively, then freed again, so nothing of that name exists.
std::wstring NewCacheName(const std::wstring& folder, const std::wstring& name)
{
    // The exclusive create makes the name unique at that moment; removing the empty file leaves
    // the name free for the index writer to create.
    std::wstring cache = CreateUniqueTempFile(folder, name + L"-", L".ffindex");
    std::error_code ec;
    if (!cache.empty())
        fs::remove(WideToUtf8(cache), ec);
    return cache;
}

}  // namespace

bool IsAviSynthAvailable()
{
    return av_find_input_format("avisynth") != nullptr;
}

std::string FormatTwoDToThreeDScript(const std::string& sourcePath, const std::string& cachePath,
                                     const VXM_3D_SCRIPT_SETTINGS& settings)
{
    const int mode = settings.n3DOutput;
    // Page-flip modes 22 and 23 lower the source to 15 frames a second and skip rounding the
    // widths to multiples of 4.
    const bool pageFlip = mode == 22 || mode == 23;
    std::string s;
    s += "# Setting the working dir.\n";
    s += FormatA("    SetWorkingDir(\"%s\")\n", PluginFolder().c_str());
    s += "import(\"StandardHeader.pat\")\n";
    s += "import(\"ffmpegsource.avsi\")\n";
    s += "    SetMemoryMax(16)\n";
    s += "## For this to work you need to have AviSynth with MT mod 0.7 installed!!!\n";
    s += "## Open the video file for conversion, change the video file name\n";
    s += FormatA("    video2d = ffmpegSource(\"%s\", threads=2,atrack=1,seekmode=3,cachefile=\"%s\","
                 "colorspace=\"rgb32\")\n",
                 sourcePath.c_str(), cachePath.c_str());
    if (pageFlip)
        s += "\tvideo2d = ConvertFPS(video2d,15) \n";
    s += "## Get video width/height and set the frame stretch factor\n"
         "## Lower the value 100 to increase frame stretch, may introduce ghosting\n";
    s += "    videoW = width(video2d)\n    videoH = height(video2d)\n";
    // CropW is half the added width: width 1280 at depth 3 gives ResW 1280 + 3840/200 = 1299 and
    // CropW 9, rounded to 1296 and 8 outside page flipping.
    s += FormatA("    ResW = videoW + (videoW * %d / 200)\n\tCropW = (ResW - videoW) / 2\n", settings.n3DDepth);
    if (!pageFlip)
        s += "    ResW = ResW - ResW % 4\n\tCropW = CropW - CropW % 4\n";
    s += "## Create variables for left and right frame with one frame difference\n"
         "## This is the Plufrich-like simulation that creates illusion of depth from movement\n";
    s += "## Stretch the frame to further the depth effect\n";
    // Both eyes come from the same source. One eye is one frame later and cut from the left edge,
    // and the other is cut CropW in from the stretched frame. Modes 2 and 24 make f1 the later
    // eye, taken from the unstretched source.
    if (mode == 2 || mode == 24) {
        s += "    f1 = video2d.swscale(width=ResW, height=videoH)\n\tf2 = f1\n\tf1 = DeleteFrame(video2d, 0)\n"
             "\tf1 = Crop(f1, 0, 0, videoW, videoH)\n";
        s += "    f2 = Crop(f2, CropW, 0, videoW, videoH)\n";
    } else {
        s += "    f1 = video2d.swscale(width=ResW, height=videoH)\n\tf2 = f1\n\tf2 = DeleteFrame(f2, 0)\n"
             "\tf2 = Crop(f2, 0, 0, videoW, videoH)\n";
        s += "    f1 = Crop(f1, CropW, 0, videoW, videoH)\n";
    }
    s += FormatA("\tOutputWidth = %d\n", settings.n3DWidth);
    s += FormatA("    OutputHeight = %d\n", settings.n3DHeight);
    // %0.2f writes the ratio with two decimals, e.g. 1.7778 as 1.78.
    s += FormatA("\tf1 = f1.DisplayRatio(%0.2f)\n", settings.d3DDisplayRatio);
    s += "\tf1 = f1.ResizeLetterBox(OutputWidth, OutputHeight)\n";
    s += FormatA("\tf2 = f2.DisplayRatio(%0.2f)\n", settings.d3DDisplayRatio);
    s += "\tf2 = f2.ResizeLetterBox(OutputWidth, OutputHeight)\n";
    s += OutputComment(mode);
    s += OutputBlock(mode);
    return s;
}

int WriteTwoDToThreeDScript(const std::wstring& sourcePath, std::wstring& scriptPath,
                            const VXM_3D_SCRIPT_SETTINGS& settings, const std::wstring& name,
                            std::wstring& cachePath)
{
    const std::wstring temp = GetTempFolder();
    if (!CreateFolderTree(temp))
        return -1;
    // Generated names are stored back before the file is written, so the caller sees them even
    // when a later step fails.
    if (scriptPath.empty()) {
        scriptPath = CreateUniqueTempFile(temp, name + L"-", L".avs");
        if (scriptPath.empty())
            return -1;
    }
    if (cachePath.empty()) {
        cachePath = NewCacheName(temp, name);
        if (cachePath.empty())
            return -1;
    }
    FilePtr file = OpenForWriting(scriptPath);
    if (!file)
        return -1;
    const std::string text = FormatTwoDToThreeDScript(WideToAnsi(sourcePath), WideToAnsi(cachePath), settings);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        return -1;
    // The pointer is released before fclose so the deleter does not close it again. fclose's
    // result counts because buffered text may only be flushed then.
    return std::fclose(file.release()) == 0 ? 0 : -1;
}

int BuildTwoDToThreeDScript(const std::wstring& sourcePath, std::wstring& scriptPath,
                            const VXM_3D_SCRIPT_SETTINGS& settings, const std::wstring& name,
                            std::wstring& cachePath)
{
    // Without an AviSynth demuxer nothing is created, neither the script nor the cache name.
    if (!IsAviSynthAvailable())
        return VXM_AVISYNTH_UNAVAILABLE;
    return WriteTwoDToThreeDScript(sourcePath, scriptPath, settings, name, cachePath);
}

int WriteConcatList(const std::vector<std::wstring>& inputs, const std::wstring& listPath, EConcatList kind,
                    const std::vector<double>& durations)
{
    if (inputs.empty() || listPath.empty())
        return -1;
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string path = WideToUtf8(inputs[i]);
        // A path must fit on one list line; a CR or LF would start a new entry.
        if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
            return -1;
        if (kind == EConcatList::Protocol) {
            text += "file:" + path + "\n";
            continue;
        }
        std::string quoted;
        for (char c : path) {
            // Each quote closes the quoted part, adds an escaped quote and reopens it: it's.mp4
            // becomes 'it'\''s.mp4'.
            if (c == '\'')
                quoted += "'\\''";
            else
                quoted += c;
        }
        text += "file '" + quoted + "'\n";
        // Only demuxer lists reach here; e.g. 12.5 seconds is written as duration 12.500000.
        if (i < durations.size() && durations[i] > 0) {
            char number[32];
            const auto end = std::to_chars(number, number + sizeof number, durations[i], std::chars_format::fixed, 6);
            text += "duration " + std::string(number, end.ptr) + "\n";
        }
    }
    FilePtr file = OpenForWriting(listPath);
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    if (file)
        ok = std::fclose(file.release()) == 0 && ok;
    // A list that failed at open, write or close is removed, and any error of that removal is
    // ignored.
    if (!ok) {
        std::error_code ec;
        fs::remove(WideToUtf8(listPath), ec);
        return -1;
    }
    return 0;
}

int WriteConcatListFile(const std::vector<std::wstring>& inputs, std::wstring& out)
{
    if (inputs.empty())
        return -1;
    const std::wstring temp = GetTempFolder();
    if (!CreateFolderTree(temp))
        return -1;
    // The list gets its own exclusively created name, so parallel merges never write the same
    // file.
    const std::wstring listPath = CreateUniqueTempFile(temp, L"merge-", L".txt");
    if (listPath.empty())
        return -1;
    // A demuxer list with no durations; out is set only when the list was written whole.
    if (WriteConcatList(inputs, listPath) != 0)
        return -1;
    out = listPath;
    return 0;
}
