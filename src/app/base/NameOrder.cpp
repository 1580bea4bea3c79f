#include "NameOrder.h"

#include "platform/text.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The end of the run of digits that starts at `at`.
size_t DigitsEnd(std::wstring_view text, size_t at)
{
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

// <0, 0 or >0 as `a` comes before, with or after `b`; both lower-cased.
int CompareFolded(std::wstring_view a, std::wstring_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (!IsDigit(a[i]) || !IsDigit(b[j])) {
            if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            ++i, ++j;
            continue;
        }
        // Two numbers: the one of fewer digits (leading zeros aside) is less.
        const size_t endA = DigitsEnd(a, i), endB = DigitsEnd(b, j);
        while (i + 1 < endA && a[i] == L'0') ++i;
        while (j + 1 < endB && b[j] == L'0') ++j;
        if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
        if (const int c = a.substr(i, endA - i).compare(b.substr(j, endB - j)); c != 0) return c;
        i = endA, j = endB;
    }
    return (i < a.size()) - (j < b.size());
}

int CompareNames(std::wstring_view a, std::wstring_view foldedA, std::wstring_view b, std::wstring_view foldedB)
{
    const int c = CompareFolded(foldedA, foldedB);
    return c != 0 ? c : a.compare(b);
}

std::wstring_view LastPart(std::wstring_view path)
{
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SortByName(std::vector<std::wstring>& paths)
{
    // Each name is folded once, not at each comparison.
    std::vector<std::wstring> folded;
    folded.reserve(paths.size());
    for (const std::wstring& path : paths) folded.push_back(ToLowerW(LastPart(path)));
    std::vector<size_t> order(paths.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return CompareNames(LastPart(paths[x]), folded[x], LastPart(paths[y]), folded[y]) < 0;
    });
    std::vector<std::wstring> sorted;
    sorted.reserve(paths.size());
    for (size_t at : order) sorted.push_back(std::move(paths[at]));
    paths = std::move(sorted);
}
