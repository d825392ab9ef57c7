#ifndef PROFILER_PROFILER_C_H
#define PROFILER_PROFILER_C_H

/* The profiler for programs written in C: each function is a thin call into
   the same process-wide profiler that CProfiler is (profiler/Profiler.h), so
   a program of C and C++ modules shares one set of records and one log.
   The declarations are C89; the header also compiles as C++. It brings no
   system header, only the C library's <stddef.h> and <string.h>.

   Labels are NUL-terminated texts of the system code page; a null pointer
   is an empty text. Flags are ints: 0 is false, anything else true. */

#include <stddef.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where results go, as cprof_init's mode. Any other value times as usual
   and outputs nothing. */
enum {
    CPROF_OUTPUT_DEBUGGER = 0,       /* live reports to the debugger output */
    CPROF_OUTPUT_CONSOLE = 1,        /* live reports to the debug console */
    CPROF_OUTPUT_LOG = 2,            /* log file at cprof_shutdown */
    CPROF_OUTPUT_CONSOLE_AND_LOG = 3 /* both of the last two */
};

/* Once, at start-up; a second call takes the new mode and build text and
   keeps the records. */
void cprof_init(const char* build, int mode);
/* Writes the log (modes 2 and 3), then frees the console (modes 1 and 3).
   1 when the log was written whole, or the mode writes none; else 0. The
   profiler stays usable after it. */
int cprof_shutdown(void);
/* Returns once every live report made before it is written. */
void cprof_flush(void);

/* A region by its labels. averaged: 0 reports every call; else the region
   is reported once, at its sample_limit-th call, with the average. */
void cprof_start(const char* function, const char* location, const char* notes, int averaged,
                 unsigned sample_limit);
/* Closes the innermost open call of the record of these labels on the
   calling thread; with none open it changes nothing. */
void cprof_stop(const char* function, const char* location);

/* Files that cprof_shutdown writes beside the log, in any mode, once turned
   on (any time before it): the summary (text and CSV), the trace, the
   report page and the capture. The trace and the report keep each call's
   start while they are on: turn them on before the calls they should show. */
void cprof_write_summary(int on);
void cprof_write_trace(int on);
void cprof_write_report(int on);
void cprof_write_capture(int on);

/* The calling thread's name in the log and in its live reports. */
void cprof_name_thread(const char* name);
/* Bytes of samples held in memory over all records; past it, full blocks of
   samples move to a spill file in the temporary folder. */
void cprof_set_memory_budget(size_t bytes);
/* Bytes the trace takes at most, 5000000 unless set, 0 for no limit: past
   it the trace keeps every call of the regions that fit and the longest
   calls of the others, and says how many it left out of each. */
void cprof_set_trace_budget(size_t bytes);
/* A label of the run kept in its capture (a commit, a build time), by which
   code-profiler history can order runs; at most 256 bytes, null for none. */
void cprof_set_run_label(const char* label);

/* The live view in a browser, served on 127.0.0.1 alone at port (0: a free
   one), as CProfiler::ServeLiveView: 1 when it is served and its whole URL,
   http://127.0.0.1:PORT/?token=TOKEN, with its NUL, is in url; else 0 with
   url empty (when size is not 0), the reason told in the debugger output
   and on the console. A later call gives the same URL (a larger url
   then takes it whole). PROFILER_ENABLED=0 compiles it out: 0 and an empty
   url, nothing served. */
int cprof_serve_live_view(unsigned short port, char* url, size_t size);
/* What the compiled-out call comes to: url empty, 0. */
int cprof_live_view_off(char* url, size_t size);

/* Ends the current frame and starts the next (the first mark starts the
   first frame), from any thread: cprof_mark_frame in the default set
   "Frame", cprof_mark_frame_named in the set of that name (null: the
   default set). A frame longer than the budget, in milliseconds (1000/60
   unless set), is over it. */
void cprof_mark_frame(void);
void cprof_mark_frame_named(const char* name);
void cprof_set_frame_budget(double milliseconds);

/* A place in the code that times a region, for the CPROF_REGION macros:
   numbered by the profiler on its first use, so that each thread finds the
   place's record by its number. Static, zero at first; only the profiler
   touches it. */
typedef struct cprof_site {
    unsigned int number;
} cprof_site;

/* A region opened at a site, which CPROF_REGION_END closes: the opening
   thread's table and its record's place there (no table: nothing opened).
   Only the profiler reads it. */
struct cprof_table;
typedef struct cprof_region {
    struct cprof_table* table;
    unsigned int record;
} cprof_region;

/* For the macros: the labels come with their lengths, which the compiler
   knows for literals, so that the hot path measures no text (a null label
   with the length 0). */
cprof_region cprof_site_start(cprof_site* site, const char* function, size_t function_length,
                              const char* location, size_t location_length, const char* notes,
                              size_t notes_length, int averaged, unsigned sample_limit);
void cprof_site_stop(cprof_region region);

#ifdef __cplusplus
}
#endif

/* PROFILER_ENABLED=0 compiles the region macros out, as it does the scope
   macros of C++; their arguments are then not evaluated. */
#ifndef PROFILER_ENABLED
#define PROFILER_ENABLED 1
#endif

/* The pair for hot code, as fast as PROFILE_SCOPE in C++.
   CPROF_REGION_BEGIN(var, function, location, notes) declares a static
   call site and the region var, and opens the region, reporting every call;
   CPROF_REGION_BEGIN_AVERAGED(var, function, location, notes, sample_limit)
   opens it averaged over sample_limit calls. They are declarations: in C89
   they go at the start of a block (and not in an inline function of
   external linkage, where C allows no static). Each label is evaluated
   once.

   C has no destructors: nothing closes the region when the block ends.
   CPROF_REGION_END(var) closes it, and must be on every way out of the
   block, each return among them. For example

       int Parse(const char* text)
       {
           CPROF_REGION_BEGIN(parse, "Parse", "parser.c", "");
           if (text == NULL) {
               CPROF_REGION_END(parse);
               return -1;
           }
           Tokenise(text);
           CPROF_REGION_END(parse);
           return 0;
       }

   A region left open is in no figure; the log tells it as a call still
   open. The region is closed by the thread that opened it. */
#define CPROF_TEXT_LENGTH(text) strlen((text) != NULL ? (text) : "")

#if PROFILER_ENABLED
#define CPROF_REGION_OPEN(var, function, location, notes, averaged, sample_limit)                           \
    static cprof_site var##_cprof_site = {0};                                                              \
    const char* const var##_cprof_function = (function);                                                   \
    const char* const var##_cprof_location = (location);                                                   \
    const char* const var##_cprof_notes = (notes);                                                         \
    cprof_region var = cprof_site_start(&var##_cprof_site, var##_cprof_function,                           \
                                        CPROF_TEXT_LENGTH(var##_cprof_function), var##_cprof_location,     \
                                        CPROF_TEXT_LENGTH(var##_cprof_location), var##_cprof_notes,        \
                                        CPROF_TEXT_LENGTH(var##_cprof_notes), (averaged), (sample_limit))
#define CPROF_REGION_BEGIN(var, function, location, notes) CPROF_REGION_OPEN(var, function, location, notes, 0, 1)
#define CPROF_REGION_BEGIN_AVERAGED(var, function, location, notes, sample_limit)                           \
    CPROF_REGION_OPEN(var, function, location, notes, 1, sample_limit)
#define CPROF_REGION_END(var) cprof_site_stop(var)
#else
/* Still a declaration, so that the code around it compiles the same. */
#define CPROF_REGION_BEGIN(var, function, location, notes) enum { var##_cprof_off = 0 }
#define CPROF_REGION_BEGIN_AVERAGED(var, function, location, notes, sample_limit) enum { var##_cprof_off = 0 }
#define CPROF_REGION_END(var) ((void)0)
#define cprof_serve_live_view(port, url, size) cprof_live_view_off((url), (size))
#endif

#endif
