/*
 * btree_bench.cpp --
 *
 *	Speed of the line tree at 10 000, 100 000 and 1 000 000 lines: line
 *	by number, line by pixel offset, number of a line, and inserting one
 *	line at a random place. Documents have no window and one client of
 *	15-pixel lines; lookups share one document per size.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "bench.h"
#include "../tests/unit/btree_fixture.h"

namespace {

/* Random picks are drawn up front so that the loop times only the tree. */
constexpr int NUM_PICKS = 4096;

struct BenchDoc {
    BTreeDoc doc;
    TkText *textPtr = nullptr;
};

/* A document of numLines lines (the final line included). */
std::unique_ptr<BenchDoc>
NewDoc(int numLines)
{
    std::unique_ptr<BenchDoc> benchPtr(new BenchDoc);
    std::string text;
    for (int i = 0; i < numLines - 2; i++) {
	text += "proc line" + std::to_string(i) + " {} { return \xE2\x82\xAC }\n";
    }
    benchPtr->doc.Insert(0, 0, text.c_str());
    benchPtr->textPtr = benchPtr->doc.AddClient(15);
    return benchPtr;
}

/* The shared read-only document of numLines lines. */
BenchDoc &
SharedDoc(int numLines)
{
    static std::map<int, std::unique_ptr<BenchDoc>> docs;
    std::unique_ptr<BenchDoc> &slot = docs[numLines];
    if (!slot) {
	slot = NewDoc(numLines);
    }
    return *slot;
}

std::vector<int>
Picks(int limit)
{
    std::mt19937 random(42);
    std::vector<int> picks(NUM_PICKS);
    for (int &pick : picks) {
	pick = (int) (random() % (unsigned) limit);
    }
    return picks;
}

void
BM_FindLine(benchmark::State &state)
{
    BenchDoc &bench = SharedDoc((int) state.range(0));
    std::vector<int> picks = Picks(bench.doc.NumLines());
    int i = 0;
    for (auto _ : state) {
	benchmark::DoNotOptimize(TkBTreeFindLine(bench.doc.tree(), nullptr,
		picks[i++ & (NUM_PICKS - 1)]));
    }
}

void
BM_FindPixelLine(benchmark::State &state)
{
    BenchDoc &bench = SharedDoc((int) state.range(0));
    std::vector<int> picks = Picks(TkBTreeNumPixels(bench.doc.tree(),
	    bench.textPtr));
    int i = 0;
    for (auto _ : state) {
	int offset;
	benchmark::DoNotOptimize(TkBTreeFindPixelLine(bench.doc.tree(),
		bench.textPtr, picks[i++ & (NUM_PICKS - 1)], &offset));
    }
}

void
BM_LinesTo(benchmark::State &state)
{
    BenchDoc &bench = SharedDoc((int) state.range(0));
    std::vector<TkTextLine *> lines;
    for (int pick : Picks(bench.doc.NumLines())) {
	lines.push_back(bench.doc.Line(pick));
    }
    int i = 0;
    for (auto _ : state) {
	benchmark::DoNotOptimize(TkBTreeLinesTo(nullptr,
		lines[i++ & (NUM_PICKS - 1)]));
    }
}

/* Inserting one line; the line is deleted again outside the timing, so
 * the document keeps its size. */
void
BM_InsertLine(benchmark::State &state)
{
    BenchDoc &bench = SharedDoc((int) state.range(0));
    std::vector<int> picks = Picks(bench.doc.NumLines() - 1);
    int i = 0;
    for (auto _ : state) {
	int line = picks[i++ & (NUM_PICKS - 1)];
	TkTextIndex index = bench.doc.Index(line, 0);
	TkBTreeInsertString(bench.doc.tree(), &index, "set x [expr {1 + 2}]\n");
	state.PauseTiming();
	bench.doc.Delete(line, 0, line + 1, 0);
	state.ResumeTiming();
    }
}

BENCHMARK(BM_FindLine)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_FindPixelLine)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_LinesTo)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_InsertLine)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace
