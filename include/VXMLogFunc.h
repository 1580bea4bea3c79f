// Host log callbacks: category (null = the host's default), printf format and
// arguments. The wide format follows the Windows conventions of FormatW
// ("%s" is a wide string). Both may be called from any engine thread.
#pragma once

typedef void (*VXM_LOG_FUNC_A)(const char* category, const char* format, ...);
typedef void (*VXM_LOG_FUNC_W)(const char* category, const wchar_t* format, ...);
