// The entry points of the engine library.
#include "VXMMediaExports.h"

#include "CudaProbe.h"
#include "EngineGlobals.h"
#include "EngineHooks.h"
#include "EngineLog.h"
#include "JoinDecision.h"
#include "OutputProfile.h"
#include "PartialOutput.h"
#include "VXMMediaImpl.h"
#include "display_turn.h"
#include "ApeCompressor.h"
#include "tool_log.h"
#include "platform/module.h"
#include "platform/text.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <new>

namespace {

constexpr const char* kLogCategory = "VXMMediaExports";
// A new file media object, empty or copied from the data half of a source.
IVXMMedia* NewFileMedia(IVXMMedia* source)
{
    // A source that is already a file object is copied whole. Any other source with a data half
    // gets a file object built from that half, with its kind reset to 0.
    if (auto* file = dynamic_cast<CVXMMediaImpl*>(source))
        return new CVXMMediaImpl(*file);
    if (auto* data = dynamic_cast<CVXMMediaBase*>(source)) {
        auto* media = new CVXMMediaImpl(*data, 0);
        media->m_nMediaKind = 0;
        return media;
    }
    // A null source, or one of neither type, gives an empty file object.
    return new CVXMMediaImpl();
}

// An object from a factory hook; null when the hook is not built in (logged)
// or memory runs out.
template <class T>
T* MakeFromHook(T* (*hook)(), const char* missing)
{
    // A missing hook is logged and gives null. Only bad_alloc is caught; any other exception from
    // the hook reaches the caller.
    if (!hook) {
        LogMessageA(kLogCategory, "%s", missing);
        return nullptr;
    }
    try {
        return hook();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

extern "C" {

void RegisterMediaLibrary()
{
    // Repeated identical lines are collapsed, and only errors or worse reach the callback.
    av_log_set_flags(AV_LOG_SKIP_REPEATED);
    avdevice_register_all();
    av_log_set_callback(tool_log_callback);  // FFmpeg's lines go to the engine's log
    av_log_set_level(AV_LOG_ERROR);
    SetApeCompressor(&GetNativeApeCompressor());
    CleanStalePartialOutputs();  // what a killed run left
}

void UnRegisterMediaLibrary()
{
    // The shutdown hook is optional; without one, nothing is done.
    if (g_EngineHooks.pfnShutdownToolCode)
        g_EngineHooks.pfnShutdownToolCode();
}

IVXMMedia* CreateVXMMediaObject(IVXMMedia* source)
{
    try {
        // A null source counts as kind 0. Kinds 1 and 2 are copied by the DVD-title and disc-track
        // hooks. Any other kind gets an empty file object: kind 3, for example, passes null to
        // NewFileMedia.
        int kind = source ? source->GetMediaKind() : 0;
        if (kind == 1 || kind == 2) {
            auto copy = kind == 1 ? g_EngineHooks.pfnCopyDVDTitleMedia : g_EngineHooks.pfnCopyDiscTrackMedia;
            if (!copy) {
                LogMessageA(kLogCategory, "CreateVXMMediaObject: media of kind %d cannot be copied here", kind);
                return nullptr;
            }
            return copy(*source);
        }
        return NewFileMedia(kind == 0 ? source : nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

IVXMDVDFile* CreateVXMDVDFileObject()
{
    return MakeFromHook(g_EngineHooks.pfnNewDVDFileObject, "CreateVXMDVDFileObject: DVD sources are not built in");
}

IVXMDiscFile* CreateVXMDiscFileObject()
{
    return MakeFromHook(g_EngineHooks.pfnNewDiscFileObject, "CreateVXMDiscFileObject: audio CDs are not built in");
}

IProfileManager* CreateProfileManger()
{
    // The manager is made once and cached, and later calls return the same pointer. When creation
    // fails, the cache stays null and the next call tries again.
    if (g_pProfileManager)
        return g_pProfileManager;
    if (!g_EngineHooks.pfnNewProfileManager) {
        LogMessageA(kLogCategory, "CreateProfileManger: the profile manager is not built in");
        return nullptr;
    }
    try {
        g_pProfileManager = g_EngineHooks.pfnNewProfileManager();
    } catch (const std::bad_alloc&) {
        g_pProfileManager = nullptr;
    }
    return g_pProfileManager;
}

CModule* LoadPrismelDll()
{
    return LoadPrismelModule();
}

void SetLogfilePath(const char* path)
{
    // A null path is stored as an empty string.
    g_strReportLogPath = path ? path : "";
}

void SetUseLogfile(int use)
{
    g_bUseReportLog = use;
}

int IsCUDASupported()
{
    return IsHardwareEncoderPresent();
}

int GetVideoDisplayTurn(const wchar_t* path, int* quarterTurns, int* mirrored)
{
    int turns = 0;
    bool mirror = false;
    // With a null path or an unreadable file, the outputs still get 0 turns and no mirroring, and
    // -1 is returned. Both output pointers may be null.
    const bool opened = path && QuarterTurnsOf("file:" + WideToUtf8(path), turns, mirror);
    if (quarterTurns) *quarterTurns = turns;
    if (mirrored) *mirrored = mirror ? 1 : 0;
    return opened ? 0 : -1;
}

int GetJoinedLength(IVXMMedia* first, IVXMMedia* const* others, int count, IProfile* profile)
{
    // The first part is always in the list, so a count of 0 or null others gives one part and -1.
    // Any part that is not a CVXMMediaBase, or a profile that is not a COutputProfile, also gives
    // -1.
    std::vector<CVXMMediaBase*> parts{dynamic_cast<CVXMMediaBase*>(first)};
    for (int i = 0; others && i < count; ++i)
        parts.push_back(dynamic_cast<CVXMMediaBase*>(others[i]));
    auto* output = dynamic_cast<COutputProfile*>(profile);
    if (!output || parts.size() < 2 || std::ranges::find(parts, nullptr) != parts.end())
        return -1;
    return OneRecordingLength(parts, output);
}

void SetDisplayMode(int mode)
{
    g_nDisplayMode = mode;
}

int GetDisplayMode()
{
    return g_nDisplayMode;
}

void VXMMediaSetLogFunc(VXM_LOG_FUNC_A logA, VXM_LOG_FUNC_W logW)
{
    // Both pointers are stored as given, null included.
    g_pfnLogA = logA;
    g_pfnLogW = logW;
}

}  // extern "C"
