// The order in which file managers show the names of a folder: runs of
// digits compare by their value ("clip 2" before "clip 10", GH010042 before
// GH020042), other characters without regard to letter case; names that are
// equal so are ordered by their exact text.
#pragma once
#include <string>
#include <vector>

// Sorts paths by their last part (the file or folder name) in that order.
void SortByName(std::vector<std::wstring>& paths);
