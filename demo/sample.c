/*
 * sample.c --
 *
 *	A small word counter, written to show off the demo's colours: it
 *	reads text from standard input, counts how often every word occurs
 *	in a chained hash table and prints the most frequent ones.
 */

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TABLE_SIZE	4093	/* A prime, so that hash chains stay short. */
#define MAX_WORD	64
#define SHOW_DEFAULT	10

#ifndef NDEBUG
#   define TRACE(msg)	fprintf(stderr, "trace: %s\n", (msg))
#else
#   define TRACE(msg)	((void) 0)
#endif

/* One word and the number of times it was seen. */
typedef struct Entry {
    char *word;			/* Owned copy, lower case. */
    unsigned long count;	/* Occurrences so far. */
    struct Entry *next;		/* Next entry of the same chain. */
} Entry;

static Entry *table[TABLE_SIZE];
static size_t numEntries = 0;

/**
 * Hash a word with the FNV-1a scheme.
 *
 * @param word	the NUL-terminated word
 * @return	a bucket number below TABLE_SIZE
 */
static unsigned
HashWord(const char *word)
{
    unsigned long hash = 2166136261UL;

    while (*word != '\0') {
	hash ^= (unsigned char) *word++;
	hash *= 16777619UL;
    }
    return (unsigned) (hash % TABLE_SIZE);
}

/* Count one more occurrence of word, adding it on first sight. */
static void
CountWord(const char *word)
{
    unsigned bucket = HashWord(word);
    Entry *entryPtr;

    for (entryPtr = table[bucket]; entryPtr != NULL;
	    entryPtr = entryPtr->next) {
	if (strcmp(entryPtr->word, word) == 0) {
	    entryPtr->count++;
	    return;
	}
    }
    entryPtr = malloc(sizeof(Entry));
    if (entryPtr == NULL || (entryPtr->word = strdup(word)) == NULL) {
	fputs("out of memory\n", stderr);
	exit(1);
    }
    entryPtr->count = 1;
    entryPtr->next = table[bucket];
    table[bucket] = entryPtr;
    numEntries++;
}

/* qsort comparison: more frequent words first, then alphabetical. */
static int
CompareEntries(const void *a, const void *b)
{
    const Entry *e1 = *(const Entry *const *) a;
    const Entry *e2 = *(const Entry *const *) b;

    if (e1->count != e2->count) {
	return (e1->count < e2->count) ? 1 : -1;
    }
    return strcmp(e1->word, e2->word);
}

/* Read words (letters, digits and apostrophes) from a stream. */
static void
ReadWords(FILE *in)
{
    char word[MAX_WORD + 1];
    int length = 0;
    int c;

    do {
	c = getc(in);
	if (c != EOF && (isalnum(c) || c == '\'')) {
	    if (length < MAX_WORD) {
		word[length++] = (char) tolower(c);
	    }
	} else if (length > 0) {
	    word[length] = '\0';
	    CountWord(word);
	    length = 0;
	}
    } while (c != EOF);
}

int
main(int argc, char **argv)
{
    int show = (argc > 1) ? atoi(argv[1]) : SHOW_DEFAULT;
    Entry **sorted;
    size_t i, n = 0;

    TRACE("reading");
    ReadWords(stdin);
    sorted = calloc(numEntries ? numEntries : 1, sizeof(Entry *));
    if (sorted == NULL) {
	return 1;
    }
    for (i = 0; i < TABLE_SIZE; i++) {
	for (Entry *e = table[i]; e != NULL; e = e->next) {
	    sorted[n++] = e;
	}
    }
    qsort(sorted, n, sizeof(Entry *), CompareEntries);

    printf("%zu distinct words\n", n);
    for (i = 0; i < n && (int) i < show; i++) {
	printf("%8lu\t%s\n", sorted[i]->count, sorted[i]->word);
    }
    free(sorted);
    return 0;
}
