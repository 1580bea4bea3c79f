#include "EngineGlobals.h"

#include "platform/module.h"
#include "platform/text.h"

namespace {

constexpr const char* kPrismelLibrary = "libprismel.so";
CModule g_prismelModule;

}  // namespace

std::string g_strReportLogPath;
int g_bUseReportLog = 0;
int g_nDisplayMode = 2;
CModule* g_hPrismelModule = nullptr;
IProfileManager* g_pProfileManager = nullptr;
std::recursive_mutex g_csTranscoder;
std::recursive_mutex g_csPlayer;
std::string g_szCUDACapability;

CModule* LoadPrismelModule()
{
    if (!g_hPrismelModule) {
        // From the engine's own folder first: a search by name follows the
        // caller's run path, which the sanitizers' interposed loader lacks.
        const std::wstring folder = GetModuleFolder(&g_prismelModule);
        if (!folder.empty()) g_prismelModule = CModule(WideToUtf8(folder) + "/" + kPrismelLibrary);
        if (!g_prismelModule.IsLoaded()) g_prismelModule = CModule(kPrismelLibrary);
        if (g_prismelModule.IsLoaded())
            g_hPrismelModule = &g_prismelModule;
    }
    return g_hPrismelModule;
}
