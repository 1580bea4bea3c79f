// Giving a file its name without replacing a file that took the name
// meanwhile (another program writing into the same folder).
#pragma once
#include <string>

enum class ENameTaking {
    Taken,     // the file now has the name
    Occupied,  // another file has the name: nothing changed
    Failed,    // it could not be renamed: nothing changed
};

// Renames `from` to `to` unless `to` exists, atomically where the file system
// can (else by a hard link, else by creating `to` exclusively and renaming
// over that). `why` says what failed.
ENameTaking TakeFileName(const std::wstring& from, const std::wstring& to, std::string* why = nullptr);
