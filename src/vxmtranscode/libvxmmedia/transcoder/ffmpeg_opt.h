// The transcoder's option table and the opening of input and output files
// with their streams, maps and metadata.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "cmdutils.h"
#include "ffmpeg_state.h"
#include "options_context.h"

// Builds the run's option table into ctx->options (its variables point at ctx).
void build_option_table(CToolContext* ctx);
// Parses the run's argument vector: global options, then opens every input
// and every output file. 0, or a negative error (already logged).
int ffmpeg_parse_options(int argc, CToolContext* ctx, char** argv);

int open_input_file(OptionsContext* o, const char* filename, CToolContext* ctx);
int open_output_file(OptionsContext* o, const char* filename, CToolContext* ctx);

// The last value of a per-stream option whose specifier matches the stream,
// or null. An invalid specifier ends the run (with a context) or is skipped.
const SpecifierOpt* match_per_stream_opt(const SpecifierList& list, AVFormatContext* s, AVStream* st,
                                         CToolContext* ctx);

// Starts a transcoder run on the context: frees what an earlier run left,
// resets every option variable and rebuilds the option table.
void begin_transcoder_run(CToolContext* ctx);
