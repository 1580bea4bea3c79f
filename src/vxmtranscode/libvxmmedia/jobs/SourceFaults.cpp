#include "SourceFaults.h"

#include "EngineLog.h"
#include "FaultSentence.h"
#include "VXMMediaBase.h"
#include "platform/text.h"

namespace {

constexpr const char* kLogCategory = "ConvertDriver";

}  // namespace

bool RefuseFaultySource(CVXMMediaBase& data, const std::vector<CVXMMediaBase*>& joined)
{
    std::vector<CVXMMediaBase*> sources = joined;
    sources.insert(sources.begin(), &data);
    for (const CVXMMediaBase* source : sources) {
        if (source->m_nSourceFault == VXM_FAULT_NONE) continue;
        NoteFault(data, source->m_nSourceFault, source->m_strSourcePath);
        LogMessageA(kLogCategory, "\"%s\" is not converted: %s", WideToUtf8(source->m_strSourcePath).c_str(),
                    WideToUtf8(data.m_strLastError).c_str());
        return true;
    }
    return false;
}
