/*
 * Presents a chosen part of a DVD title as one seekable byte range. Open takes the title's cells
 * from the structure the reader tool answered and turns the chapter range into per-chain cell
 * ranges. It maps the chosen angle's sectors into ordered extents, each with its start block in
 * the stream, and may append a tail of following blocks. Read and Seek work on byte positions.
 * FillCache finds the extent holding a block, reads up to 64 blocks through libdvdread, and
 * rewrites packets outside the range's time as padding.
 */
#include "DvdTitleStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include "DvdStructure.h"
#include "EngineLog.h"
#include "MpegPackets.h"

namespace {

constexpr const char* kLogCategory = "CDvdTitleStream";

// libdvdread's errors go to the engine log; its notes are dropped.
void DvdReadLog(void*, dvd_logger_level_t level, const char* format, va_list args)
{
    if (level != DVD_LOGGER_LEVEL_ERROR)
        return;
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    LogMessageA(kLogCategory, "libdvdread: %s", text);
}

const dvd_logger_cb kLogger = {DvdReadLog};

constexpr int kCacheBlocks = 64;
// Audio sent ahead of the pictures lies within the first second or so.
constexpr std::int64_t kEarlyAudioBlocks = 1024;

// A navigation pack: a pack header followed by the PCI and DSI private streams.
bool IsNavPack(const std::uint8_t* block)
{
    static const std::uint8_t kPrivate2[] = {0x00, 0x00, 0x01, 0xbf};
    return std::memcmp(block + 38, kPrivate2, 4) == 0 && std::memcmp(block + 1024, kPrivate2, 4) == 0;
}

}  // namespace

CDvdTitleStream::~CDvdTitleStream()
{
    if (m_file)
        DVDCloseFile(m_file);
    if (m_reader)
        DVDClose(m_reader);
}

const dvd_cell_entry& CDvdTitleStream::Cell(const Chain& chain, int number) const
{
    // Cell `number` of a chain is title cell chain.first + number - 1; for example, cell 3 of a
    // chain starting at index 8 is index 10.
    return m_title->cells[chain.first + static_cast<size_t>(number) - 1];
}

bool CDvdTitleStream::ChapterCells(const dvd_title_record& title, int first, int last, std::vector<CellRange>& out)
{
    out.clear();
    const int count = static_cast<int>(title.chapters.size());
    if (first < 1)
        first = 1;
    if (last == -1)
        last = count;
    if (first > count || last < first || last > count)
        return false;
    for (int j = first; j <= last; ++j) {
        const dvd_chapter_entry& c = title.chapters[j - 1];
        // The chain's first cell index follows from the chapter's own: a chapter starting at cell
        // 3 with cell_index 10 puts its chain at index 8.
        const long long chainStart = static_cast<long long>(c.cell_index) - (c.first_cell - 1);
        // Every chapter's cells and its whole chain must lie within the title's cell list, which
        // keeps every later Cell lookup in range.
        if (c.first_cell < 1 || c.last_cell < c.first_cell || c.last_cell > c.pgc_cells || chainStart < 0 ||
            chainStart + c.pgc_cells > static_cast<long long>(title.cells.size()))
            return false;
        // Chapters 2 (cells 1-2) and 3 (cells 3-5) of the same chain merge into one range, 1-5. A
        // chapter from another chain, or one after a gap, starts a new range.
        if (!out.empty() && out.back().pgc == c.pgc && out.back().last_cell + 1 == c.first_cell) {
            out.back().last_cell = c.last_cell;  // the next chapter of the same chain
            continue;
        }
        out.push_back(CellRange{Chain{static_cast<size_t>(chainStart), c.pgc_cells}, c.pgc, c.first_cell, c.last_cell});
    }
    return !out.empty();
}

void CDvdTitleStream::AddExtent(std::uint32_t first, std::uint32_t count)
{
    if (count == 0)
        return;
    // Extents that adjoin on disc are merged: (100, 50) followed by (150, 20) becomes (100, 70),
    // and a following (300, 10) gets start block 70.
    if (!m_extents.empty()) {
        Extent& last = m_extents.back();
        if (last.first + last.count == first) {
            last.count += count;
            m_totalBlocks += count;
            return;
        }
    }
    m_extents.push_back(Extent{first, count, m_totalBlocks});
    m_totalBlocks += count;
}

// The VOBUs of one angle's cell in an interleaved block, followed through
// the search information of their navigation packs.
bool CDvdTitleStream::AddAngleCell(const dvd_cell_entry& cell, int angle)
{
    std::uint8_t block[DVD_VIDEO_LB_LEN];
    std::uint32_t sector = static_cast<std::uint32_t>(cell.first_sector);
    const std::uint32_t lastSector = static_cast<std::uint32_t>(cell.last_sector);
    // The guard caps the walk at a million VOBUs, so a chain of next pointers that loops still
    // ends.
    for (int guard = 0; sector <= lastSector && guard < 1000000; ++guard) {
        if (DVDReadBlocks(m_file, static_cast<int>(sector), 1, block) != 1 || !IsNavPack(block)) {
            LogMessageA(kLogCategory, "no navigation pack at sector %u of angle %d", sector, angle);
            return false;
        }
        dsi_t dsi;
        navRead_DSI(&dsi, block + DSI_START_BYTE);
        // vobu_ea is the VOBU's last sector relative to its navigation pack, so the VOBU spans
        // vobu_ea + 1 sectors.
        AddExtent(sector, dsi.dsi_gi.vobu_ea + 1);
        if (dsi.vobu_sri.next_vobu == SRI_END_OF_CELL)
            break;
        // The masked value is the forward distance in sectors to this angle's next VOBU; a step of
        // zero would read the same pack again.
        const std::uint32_t step = dsi.vobu_sri.next_vobu & 0x3fffffff;
        if (step == 0)
            break;
        sector += step;
    }
    return true;
}

bool CDvdTitleStream::Open(const std::string& device, int title, int firstChapter, int lastChapter, int angle)
{
    // Only a disc the reader tool could read is opened here.
    m_disc = KnownDvdStructure(device);
    if (!m_disc) {
        LogMessageA(kLogCategory, "\"%s\" holds no readable DVD", device.c_str());
        return false;
    }
    // m_disc keeps the structure alive, so this pointer into its titles stays valid for the
    // stream's life. If title numbers repeat, the last match is taken.
    for (const dvd_title_record& r : m_disc->titles)
        if (r.title_number == title)
            m_title = &r;
    if (!m_title) {
        LogMessageA(kLogCategory, "\"%s\" has no title %d", device.c_str(), title);
        return false;
    }
    if (angle < 1)
        angle = 1;
    // A title that reports no angles still allows angle 1.
    if (angle > std::max(1, m_title->angle_count)) {
        LogMessageA(kLogCategory, "title %d has no angle %d", title, angle);
        return false;
    }
    // "-chapter N" alone plays chapter N only; no chapter plays the whole title.
    const int last = firstChapter < 1 ? -1 : lastChapter < 1 ? firstChapter : lastChapter;
    std::vector<CellRange> ranges;
    if (!ChapterCells(*m_title, firstChapter, last, ranges)) {
        LogMessageA(kLogCategory, "title %d of \"%s\" has no chapters %d to %d", title, device.c_str(), firstChapter,
                    lastChapter);
        return false;
    }
    m_reader = DVDOpen2(nullptr, &kLogger, device.c_str());
    // The title set's VOB files are opened as one file, so extents hold sectors within them.
    m_file = m_reader ? DVDOpenFile(m_reader, m_title->second_value, DVD_READ_TITLE_VOBS) : nullptr;
    if (!m_file) {
        LogMessageA(kLogCategory, "the video files of title set %d cannot be opened", m_title->second_value);
        return false;
    }
    for (const CellRange& range : ranges)
        if (!AddCells(range.chain, range.first_cell, range.last_cell, angle))
            return false;
    if (m_totalBlocks == 0) {
        LogMessageA(kLogCategory, "title %d of \"%s\" holds no video", title, device.c_str());
        return false;
    }
    m_cache.resize(static_cast<size_t>(kCacheBlocks) * DVD_VIDEO_LB_LEN);
    const CellRange& head = ranges.front();
    // A range that starts inside its chain carries audio of the chapter before it. The start PTS
    // of its first VOBU marks what MaskPack drops; if that PTS cannot be read it stays -1 and
    // nothing is dropped.
    if (head.first_cell > 1)
        m_startPts = VobuTime(static_cast<std::uint32_t>(Cell(head.chain, head.first_cell).first_sector), false);
    const CellRange& end = ranges.back();
    // A tail is added only when the range ends before its chain's last cell, since only then do
    // later cells hold audio for its end.
    if (end.last_cell < end.chain.count)
        AddTail(end.chain, end.last_cell);
    return true;
}

bool CDvdTitleStream::AddCells(const Chain& chain, int first, int last, int angle)
{
    for (int c = first; c <= last;) {
        const dvd_cell_entry& cell = Cell(chain, c);
        // An angle block runs from a first-cell mark to a last-cell mark, one cell per angle. Only
        // the chosen angle's cell is walked, and c then jumps past the block.
        if (cell.block_type == BLOCK_TYPE_ANGLE_BLOCK && cell.block_mode == BLOCK_MODE_FIRST_CELL) {
            int end = c;
            while (end < chain.count && Cell(chain, end).block_mode != BLOCK_MODE_LAST_CELL)
                ++end;
            // For cells 4..6, angle 2 picks cell 5; angle 5 would point at cell 8, beyond the
            // block, so it falls back to cell 4.
            const int pick = c + angle - 1 <= end ? c + angle - 1 : c;
            if (!AddAngleCell(Cell(chain, pick), angle))
                return false;
            c = end + 1;
            continue;
        }
        if (cell.last_sector >= cell.first_sector)
            AddExtent(static_cast<std::uint32_t>(cell.first_sector),
                      static_cast<std::uint32_t>(cell.last_sector - cell.first_sector + 1));
        ++c;
    }
    return true;
}

std::int64_t CDvdTitleStream::VobuTime(std::uint32_t sector, bool end)
{
    std::uint8_t block[DVD_VIDEO_LB_LEN];
    if (DVDReadBlocks(m_file, static_cast<int>(sector), 1, block) != 1 || !IsNavPack(block))
        return -1;
    pci_t pci;
    navRead_PCI(&pci, block + 0x2d);
    return end ? pci.pci_gi.vobu_e_ptm : pci.pci_gi.vobu_s_ptm;
}

void CDvdTitleStream::MaskPack(std::uint8_t* pack, bool tail) const
{
    static const std::uint8_t kPackStart[] = {0x00, 0x00, 0x01, 0xba};
    // Checks the pack start code and the MPEG-2 marker bits. The pack header is 14 bytes plus the
    // stuffing count held in the low 3 bits of byte 13.
    if (std::memcmp(pack, kPackStart, 4) != 0 || (pack[4] & 0xc0) != 0x40)
        return;  // not an MPEG-2 pack
    size_t pos = 14 + (pack[13] & 7);
    while (pos + 6 <= DVD_VIDEO_LB_LEN) {
        std::uint8_t* pes = pack + pos;
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
            return;
        const std::uint8_t id = pes[3];
        const size_t length = (static_cast<size_t>(pes[4]) << 8) | pes[5];
        const bool audio = id == 0xbd || (id >= 0xc0 && id <= 0xdf);
        std::int64_t pts = -1;
        // A PTS is read only when the flags byte says one is present and the header fits in the
        // block; otherwise pts stays -1.
        if (audio && pos + 14 <= DVD_VIDEO_LB_LEN && (pes[7] & 0x80))
            pts = PesStamp(pes + 9);
        const bool early = pts >= 0 && m_startPts >= 0 && pts < m_startPts;
        // In the tail, only the system header and audio with a known PTS before m_endPts (and not
        // early) survive. Elsewhere only early audio is dropped; for example, with m_startPts
        // 900000, audio stamped 899000 is dropped.
        const bool drop = tail ? id != 0xbb && (!audio || pts < 0 || pts >= m_endPts || early) : audio && early;
        if (drop)
            pes[3] = 0xbe;  // a padding packet of the same length
        pos += 6 + length;
    }
}

void CDvdTitleStream::AddTail(const Chain& chain, int lastCell)
{
    // The end PTS of the range's last VOBU bounds the tail's audio. If it cannot be read, no tail
    // is added and nothing is masked at the end.
    m_endPts = VobuTime(static_cast<std::uint32_t>(Cell(chain, lastCell).last_vobu_sector), true);
    if (m_endPts < 0)
        return;
    m_tailStart = m_totalBlocks;
    // The next cells' first blocks (for an angle block, its first cell).
    std::int64_t left = kEarlyAudioBlocks;
    for (int c = lastCell + 1; c <= chain.count && left > 0; ++c) {
        const dvd_cell_entry& cell = Cell(chain, c);
        if (cell.block_type == BLOCK_TYPE_ANGLE_BLOCK && cell.block_mode != BLOCK_MODE_FIRST_CELL)
            continue;
        if (cell.last_sector < cell.first_sector)
            continue;
        // At most 1024 blocks are taken over all following cells; a 600-block cell leaves 424 for
        // the next.
        const std::int64_t count = std::min<std::int64_t>(left, cell.last_sector - cell.first_sector + 1);
        AddExtent(static_cast<std::uint32_t>(cell.first_sector), static_cast<std::uint32_t>(count));
        left -= count;
    }
}

bool CDvdTitleStream::FillCache(std::int64_t block)
{
    // Extents are ordered by start, so upper_bound finds the first extent starting after the
    // block, and the one before it is the candidate. With starts 0 and 70 and counts 70 and 10,
    // block 75 falls in the second extent at offset 5.
    auto it = std::upper_bound(m_extents.begin(), m_extents.end(), block,
                               [](std::int64_t b, const Extent& e) { return b < e.start; });
    if (it == m_extents.begin())
        return false;
    const Extent& e = *--it;
    const std::int64_t offset = block - e.start;
    if (offset >= e.count)
        return false;
    // A read never crosses an extent's end: at offset 5 of a 10-block extent, only 5 blocks are
    // read.
    const int count = static_cast<int>(std::min<std::int64_t>(kCacheBlocks, e.count - offset));
    const ssize_t got = DVDReadBlocks(m_file, static_cast<int>(e.first + offset), count, m_cache.data());
    if (got <= 0)
        return false;
    m_cacheStart = block;
    m_cacheCount = static_cast<int>(got);
    for (int i = 0; i < m_cacheCount; ++i) {
        const std::int64_t b = block + i;
        const bool tail = m_tailStart >= 0 && b >= m_tailStart;
        // Tail blocks are always scanned; at the stream's start only the first 1024 blocks are
        // scanned, and only when a start PTS was found.
        if (tail || (m_startPts >= 0 && b < kEarlyAudioBlocks))
            MaskPack(m_cache.data() + static_cast<size_t>(i) * DVD_VIDEO_LB_LEN, tail);
    }
    return true;
}

int CDvdTitleStream::Read(std::uint8_t* buffer, int size)
{
    int done = 0;
    // Copies across cache refills until the buffer is full or the stream ends; a read at Size()
    // returns 0.
    while (done < size && m_position < Size()) {
        const std::int64_t block = m_position / DVD_VIDEO_LB_LEN;
        if (m_cacheStart < 0 || block < m_cacheStart || block >= m_cacheStart + m_cacheCount) {
            if (!FillCache(block)) {
                LogMessageA(kLogCategory, "read error at block %lld of the title", static_cast<long long>(block));
                // Data already copied is returned first; the error shows as -1 on the next call if
                // the read fails again.
                return done > 0 ? done : -1;
            }
        }
        // Byte offset inside the cache: with m_cacheStart 1 (byte 2048), position 2050 is offset
        // 2.
        const std::int64_t cacheOffset = m_position - m_cacheStart * DVD_VIDEO_LB_LEN;
        const std::int64_t available = static_cast<std::int64_t>(m_cacheCount) * DVD_VIDEO_LB_LEN - cacheOffset;
        const int n = static_cast<int>(std::min<std::int64_t>(available, size - done));
        std::memcpy(buffer + done, m_cache.data() + cacheOffset, static_cast<size_t>(n));
        done += n;
        m_position += n;
    }
    return done;
}

bool CDvdTitleStream::Seek(std::int64_t position)
{
    if (position < 0 || position > Size())
        return false;
    m_position = position;
    return true;
}
