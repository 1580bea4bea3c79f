/*
 * For a capture with several channels, gives each untitled audio track the service_name of the
 * program whose id equals its channel. Tracks that already have a description, or whose channel is
 * negative, are left as they are.
 */
#include "channel_names.h"

#include "AvHandles.h"
#include "VXMMediaBase.h"
#include "platform/text.h"

namespace {

// The broadcaster's name of the channel of id `channel`; null when it has none.
const char* ChannelName(const AVFormatContext* ic, int channel)
{
    // The first program with a matching id decides: if it has no name, the result is null even if
    // a later program shares the id.
    for (unsigned i = 0; i < ic->nb_programs; i++) {
        if (ic->programs[i]->id != channel) continue;
        const AVDictionaryEntry* e = av_dict_get(ic->programs[i]->metadata, "service_name", nullptr, 0);
        return e && e->value && e->value[0] ? e->value : nullptr;
    }
    return nullptr;
}

}  // namespace

void NameSoundsByChannel(const AVFormatContext* ic, CVXMMediaBase* media)
{
    if (!ic || !media || !media->HasSeveralChannels()) return;
    for (const auto& audio : media->m_lstAudio) {
        if (!audio->m_strDescription.empty() || audio->m_nChannel < 0) continue;
        if (const char* name = ChannelName(ic, audio->m_nChannel)) audio->m_strDescription = Utf8ToWide(name);
    }
}
