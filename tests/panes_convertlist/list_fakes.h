// Fake media for the conversion list tests: records what the rows ask of it.
#pragma once
#include "support/fake_media.h"

#include <atomic>
#include <cstdio>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

// A video stream fixed to the h264 codec and the value 1000 passed to CStubVideo; CFakeMedia holds
// one as its default picture.
class CFakeVideo : public CStubVideo {
public:
    CFakeVideo() : CStubVideo(L"h264", 1000) {}
};

// An audio track whose display name and language text are set per test; apart from GetId, which
// returns the id field, every getter gives a fixed answer: empty text, zero, two channels or the
// AAC codec.
class CFakeAudio : public IVXMAudio {
public:
    // name feeds GetDisplayName and lang feeds GetLanguageText, while GetLanguage stays empty, so
    // only GetLanguageText shows the lang passed here.
    CFakeAudio(std::wstring name, std::wstring lang) : name(std::move(name)), lang(std::move(lang)) {}
    int GetId() const override { return id; }
    std::wstring GetLanguage() const override { return {}; }
    std::wstring GetDescription() const override { return {}; }
    std::wstring GetLanguageText() const override { return lang; }
    std::wstring GetCodecName() const override { return L"AAC"; }
    int GetBitrate() const override { return 0; }
    int GetSampleRate() const override { return 0; }
    std::wstring GetInfoText() const override { return {}; }
    int GetChannels() const override { return 2; }
    int GetInfoValue() const override { return 0; }
    std::wstring GetInfoText2() const override { return {}; }
    std::wstring GetDisplayName() const override { return name; }
    std::wstring name, lang;
    int id = 0;
};

// A profile whose settings are plain public fields, so a test can preset them and then read back
// what the list wrote through the setters.
class CFakeProfile : public CStubProfile {
public:
    CFakeProfile() = default;
    CFakeProfile(int id, std::wstring desc) : id(id), desc(std::move(desc)) {}
    // The copy keeps id, desc, the audio-disabled value, size mode and source bitrate, but name
    // and skipTracks start at their defaults; clonedFrom points back at this object so a test can
    // tell a clone from the catalogue's own profile and find its source, as long as that source is
    // still alive.
    std::unique_ptr<IProfile> Clone() const override
    {
        auto copy = std::make_unique<CFakeProfile>(id, desc);
        copy->audioDisabled = audioDisabled;
        copy->sizeMode = sizeMode;
        copy->sourceBitrate = sourceBitrate;
        copy->clonedFrom = this;
        return copy;
    }
    int GetId() const override { return id; }
    std::wstring GetName() const override { return name; }
    std::wstring GetDesc() const override { return desc; }
    bool IsSizeMode() const override { return sizeMode; }
    void SetSizeMode(bool on) override { sizeMode = on; }
    bool IsSourceBitrate() const override { return sourceBitrate; }
    void SetSourceBitrate(bool on) override { sourceBitrate = on; }
    // Returns the int as stored, so any nonzero value given to SetAudioDisabled reads back
    // unchanged rather than as 1.
    int IsAudioDisabled() const override { return audioDisabled; }
    void SetAudioDisabled(int d) override { audioDisabled = d; }
    void SetSkipSourceTracks(int skip) override { skipTracks = skip; }
    int id = 0;
    std::wstring desc;
    std::wstring name;
    int audioDisabled = 0;
    int skipTracks = 0;
    bool sizeMode = false;
    bool sourceBitrate = false;
    // Set only by Clone; null on every profile a test builds itself.
    const CFakeProfile* clonedFrom = nullptr;
};

// A profile group whose name, description and icon all return the same icon string and which
// claims every code through ContainsCode; its profiles are borrowed pointers owned by the test.
class CFakeGroup : public IProfileGroup {
public:
    CFakeGroup(int id, std::wstring icon, int audio) : id(id), icon(std::move(icon)), audio(audio) {}
    int ContainsCode(int) const override { return 1; }
    std::wstring GetName() const override { return icon; }
    std::wstring GetDesc() const override { return icon; }
    std::wstring GetIcon() const override { return icon; }
    int GetId() const override { return id; }
    int GetReservedB() const override { return 0; }
    int GetReservedA() const override { return 0; }
    int GetBurn() const override { return 0; }
    int GetHtml5() const override { return 0; }
    int GetAudio() const override { return audio; }
    int GetProfileCount() const override { return static_cast<int>(profiles.size()); }
    // The index is unsigned, so a negative int passed in converts to a huge value and takes the
    // null branch.
    IProfile* GetProfile(unsigned i) const override { return i < profiles.size() ? profiles[i] : nullptr; }
    // Linear search in insertion order: with duplicate ids the first profile added wins, and an
    // unknown id gives null.
    IProfile* FindProfileById(int pid) const override
    {
        for (IProfile* p : profiles)
            if (p->GetId() == pid) return p;
        return nullptr;
    }
    int id;
    std::wstring icon;
    int audio;
    std::vector<IProfile*> profiles;
};

using CFakeCategory = CStubCategory;

// A catalogue of fake categories, groups and profiles (not owned).
class CFakeCatalogue : public CRecordingProfileManager {
public:
    // Searches only the groups vector, first match wins; a profile reachable only through a
    // category's groups is not found here unless its group is also listed in groups.
    IProfile* FindProfileById(int id) const override
    {
        for (IProfileGroup* g : groups)
            if (IProfile* p = g->FindProfileById(id)) return p;
        return nullptr;
    }
    IProfileGroup* FindGroupById(int id) const override
    {
        for (IProfileGroup* g : groups)
            if (g->GetId() == id) return g;
        return nullptr;
    }
    int GetCategoryCount() const override { return static_cast<int>(categories.size()); }
    // Bounds-checked at both ends, so -1 or a position past the end gives null.
    IProfileCategory* GetCategory(int i) const override
    {
        return i >= 0 && i < GetCategoryCount() ? categories[i] : nullptr;
    }
    // As the engine's: the category's position, which the caller then passes
    // to FindCategoryById.
    int FindCategoryIndexByName(const std::wstring& name) const override
    {
        // The first category with that name wins; -1 when none has it.
        for (int i = 0; i < GetCategoryCount(); ++i)
            if (categories[i]->GetName() == name) return i;
        return -1;
    }
    // Matches on GetId, not on position in the vector.
    IProfileCategory* FindCategoryById(int id) const override
    {
        for (IProfileCategory* c : categories)
            if (c->GetId() == id) return c;
        return nullptr;
    }
    std::vector<IProfileGroup*> groups;
    std::vector<IProfileCategory*> categories;
};

// A media that logs its control calls, keeps every stream choice and counts thumbnail work,
// including how many thumbnails overlap, per object and across all objects.
class CFakeMedia : public CStubMedia {
public:
    // Thumbnails running at once over every fake media.
    static std::atomic<int>& ListWideRunning() { static std::atomic<int> n{0}; return n; }
    // The peak for ListWideRunning; both are function-local statics shared by every CFakeMedia,
    // and nothing shown resets them, so a test reading them sees the high-water mark since the
    // process started unless it zeroes them itself.
    static std::atomic<int>& ListWideMax() { static std::atomic<int> n{0}; return n; }

    // When released is given, Release records this object there; the fake never deletes itself, so
    // the test can still inspect it after the list lets go.
    CFakeMedia(std::wstring title, int clipMs, std::vector<CFakeMedia*>* released = nullptr)
        : title(std::move(title)), clip(clipMs), released(released) {}
    std::wstring GetSourceTitle() const override { return title; }
    // With title a and no source set this yields /media/a.mp4, the path the copy command test
    // expects on the clipboard.
    std::wstring GetSourcePath() const override { return source.empty() ? L"/media/" + title + L".mp4" : source; }
    std::wstring GetOutputPath() const override { return outputPath; }
    std::wstring GetThumbnailPath() const override { return thumbPath; }
    void SetThumbnailPath(const std::wstring& path) override { thumbPath = path; }
    std::wstring GetSourceExtension() const override { return L".mp4"; }
    int GetStartTime() const override { return start; }
    int GetEndTime() const override { return end; }
    void SetStartTime(int ms) override { start = ms; }
    void SetEndTime(int ms) override { end = ms; }
    void SetDuration(int ms) override { clip = ms; }
    int GetMediaKind() const override { return kind; }
    void StopPreview() override { calls.push_back(L"stoppreview"); }
    int GetSubtitleCount() const override { return subtitles; }
    // With refuseFiles set, returns -1 and adds nothing; otherwise appends a track named by the
    // path with an empty language, so GetAudioTrackCount grows by one.
    int AddAudioFile(const std::wstring& path) override
    {
        if (refuseFiles) return -1;
        audio.emplace_back(path, L"");
        return 0;
    }
    // Only counts: the path itself is dropped, and refuseFiles makes it return -1 without
    // counting.
    int AddSubtitleFile(const std::wstring& path) override
    {
        if (refuseFiles) return -1;
        ++subtitles;
        return 0;
    }
    // Decodes the last SelectStreams entry: SelectStreams(0, 2, 3) stores 203, giving audio 2 here
    // and subtitle 3 below; before any choice it reports unchosen. The packing holds for a
    // nonnegative audio index and a subtitle index from 0 to 99.
    int GetSelectedAudioStream() const override { return selected.empty() ? unchosen : selected.back() / 100; }
    int GetAudioTrackId() const override { return audioTrackId; }
    int GetSelectedSubtitleStream() const override { return selected.empty() ? 0 : selected.back() % 100; }
    int GetClipLength() const override { return clip; }
    std::wstring GetOutputName() const override { return outputName; }
    void SetOutputName(const std::wstring& name) override { outputName = name; }
    int GetAudioTrackCount() const override { return static_cast<int>(audio.size()); }
    IVXMAudio* GetAudioTrackAt(int i) override { return i >= 0 && i < GetAudioTrackCount() ? &audio[i] : nullptr; }
    // The picture follows the chosen sound when channelPictures has an entry for it: with two
    // entries and audio 1 selected it returns channelPictures[1]; any other index, including the
    // default 0 with no entries, falls back to video, or to null when hasVideo is false.
    IVXMVideo* GetVideoStream() override
    {
        const int sound = GetSelectedAudioStream();
        if (sound >= 0 && sound < static_cast<int>(channelPictures.size())) return &channelPictures[sound];
        return hasVideo ? &video : nullptr;
    }
    int GetConvertState() override { return state; }
    int IsProtected() override { return protectedMedia; }
    int GetSelectedVideoStream() const override { return pictureChosen; }
    // Only the video index is overwritten; audio and subtitle are appended, so selected keeps the
    // whole history of choices.
    int SelectStreams(int v, int a, int s) override
    {
        pictureChosen = v;
        selected.push_back(a * 100 + s);
        return 0;
    }
    void PauseConvert() override { calls.push_back(L"pause"); }
    void ResumeConvert() override { calls.push_back(L"resume"); }
    void StopConvert() override { calls.push_back(L"stop"); }
    void ClearJoinList() override { joined.clear(); }
    void AddJoinMedia(IVXMMedia* m) override { joined.push_back(m); }
    // Both running counts rise before the sleep and the gate wait and fall after them, so
    // maxRunning and ListWideMax capture how many thumbnails overlapped; thumbCalls is raised only
    // on the way out, so a call held at the gate is not yet counted.
    int MakeThumbnail(int seconds, int width, int height) override
    {
        const int now = ++running;
        if (now > maxRunning) maxRunning = now;
        const int all = ++ListWideRunning();
        if (all > ListWideMax()) ListWideMax() = all;
        thumbSeconds = seconds;
        // Creates an empty file at the thumbnail path so code looking for the file finds one; the
        // wide path is narrowed character by character.
        if (writeThumbnail) {
            const std::string file(thumbPath.begin(), thumbPath.end());
            if (FILE* f = std::fopen(file.c_str(), "wb")) std::fclose(f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(thumbDelayMs));
        // An unset future skips the wait; a test that sets thumbGate keeps every thumbnail in
        // flight until the promise behind it is fulfilled.
        if (thumbGate.valid()) thumbGate.wait();
        --running;
        --ListWideRunning();
        ++thumbCalls;
        return thumbResult;
    }
    // Only records; with no released vector this does nothing.
    void Release() override
    {
        if (released) released->push_back(this);
    }

    std::wstring title;
    std::wstring source;  // empty: "/media/<title>.mp4"
    int clip = 0;
    std::vector<CFakeMedia*>* released = nullptr;
    std::wstring outputPath;
    std::wstring outputName;
    std::vector<CFakeAudio> audio;
    int unchosen = 0;       // the selected audio before any choice (the engine's is -1)
    int audioTrackId = -1;  // the track the engine takes unless another is chosen
    std::wstring thumbPath;
    bool hasVideo = true;
    // The tests set this to 1 to make the list report that it is converting.
    int state = 0;
    int protectedMedia = 0;
    // Log, in call order, of stoppreview, pause, resume and stop.
    std::vector<std::wstring> calls;
    // AddJoinMedia appends and ClearJoinList empties, so after a join this holds only the last
    // batch.
    std::vector<IVXMMedia*> joined;
    std::vector<int> selected;  // audio * 100 + subtitle
    int pictureChosen = -1;     // none yet
    CFakeVideo video;
    std::vector<CStubVideo> channelPictures;  // a capture: sound i's channel shows picture i
    // Atomic, like the three below, so thumbnail calls on several threads can update them.
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> thumbCalls{0};
    std::atomic<int> thumbSeconds{0};
    // Milliseconds each MakeThumbnail sleeps before finishing.
    int thumbDelayMs = 0;
    std::shared_future<void> thumbGate;  // when set, the thumbnail ends once it is ready
    // Returned unchanged from every MakeThumbnail call.
    int thumbResult = 0;
    bool writeThumbnail = false;
    int start = 0;
    int end = 0;
    int kind = 0;
    int subtitles = 0;
    bool refuseFiles = false;
};
