/* A program of somebody else's that uses the installed configuration
 * library: it loads, fetches and saves a sectioned file from a path, from a
 * stream and from a buffer, and says "consumer: ok" when every value came
 * back as written. Built against the installed library only. */
#include <trovanel/conf.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The second section's name has a blank in it and stands in quotes, so the load, the save and the
   fetch by name all meet a quoted name. */
static const char file_text[] = "[home]\n"
                                "country_code = 1\n"
                                "area_code = 510\n"
                                "[\"Tokyo desk\"]\n"
                                "country_code = 81\n"
                                "area_code = 3\n";

static int failures = 0;

/* Counts a failure and goes on, so one run reports each wrong step; main turns the count into the
   exit code at the end. */
static void expect(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "consumer: wrong: %s\n", what);
        ++failures;
    }
}

/* The table holds the addresses of these two pointers, and a load fills them with arrays that have
   one string for each section. */
static char **country = NULL;
static char **area = NULL;
static ConfParam table[] = {
    {"country_code", PARAM_STRING, &country},
    {"area_code", PARAM_STRING, &area},
    {NULL, PARAM_END, NULL},
};

/* The strings and the arrays belong to the program after a load. The strings go first, since they
   are reached through the arrays. After a failed load the count is -1, the loop does not run and
   free(NULL) does nothing. Setting both pointers to NULL keeps the next load from starting with
   freed memory. */
static void release(int sections) {
    for (int i = 0; i < sections; ++i) {
        free(country[i]);
        free(area[i]);
    }
    free(country);
    free(area);
    country = NULL;
    area = NULL;
}

static void expect_locations(int sections, const char *how) {
    expect(sections == 2, how);
    /* With another count the arrays may lack the elements read below, so the check ends here with
       one failure noted. */
    if (sections != 2) {
        return;
    }
    expect(strcmp(conf_section_name(1), "Tokyo desk") == 0, how);
    expect(strcmp(country[0], "1") == 0 && strcmp(area[0], "510") == 0, how);
    expect(strcmp(country[1], "81") == 0 && strcmp(area[1], "3") == 0, how);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: consumer FOLDER\n");
        return 2;
    }
    char path[4096];
    char saved[4096];
    snprintf(path, sizeof path, "%s/locations.ini", argv[1]);
    snprintf(saved, sizeof saved, "%s/saved.ini", argv[1]);
    FILE *out = fopen(path, "w");
    /* fclose is checked as well, because buffered text may reach the disk, and fail to, only then. */
    if (out == NULL || fputs(file_text, out) == EOF || fclose(out) != 0) {
        fprintf(stderr, "consumer: cannot write %s\n", path);
        return 1;
    }

    int sections = conf_load(path, table, CONF_SECTIONED);
    expect_locations(sections, "conf_load from a path");
    release(sections);

    FILE *in = fopen(path, "r");
    /* A stream that did not open is counted as a failed load, -1, so it is reported by the same
       check. The program opened the stream, so it closes it too. */
    sections = in != NULL ? conf_load_stream(in, path, table, CONF_SECTIONED) : -1;
    if (in != NULL) {
        fclose(in);
    }
    expect_locations(sections, "conf_load_stream");
    release(sections);

    sections = conf_load_buffer(file_text, strlen(file_text), "locations", table, CONF_SECTIONED);
    expect_locations(sections, "conf_load_buffer");

    /* Saving has to come before the release, because the table's arrays are what is written. */
    expect(conf_save(saved, table, CONF_SECTIONED, sections) == 0, "conf_save");
    release(sections);
    sections = conf_load(saved, table, CONF_SECTIONED);
    expect_locations(sections, "conf_load of what conf_save wrote");
    release(sections);

    char *code = NULL;
    /* Sections are numbered from 1 here, so 2 is the Tokyo desk and its area code 3, while
       conf_section_name above counts from 0. strcmp runs only after a fetch that returned 0. */
    expect(conf_fetch(path, "area_code", &code, PARAM_STRING, CONF_SECTIONED, 2, NULL) == 0 &&
               strcmp(code, "3") == 0,
           "conf_fetch from a path");
    free(code);
    code = NULL;
    in = fopen(path, "r");
    /* Number 0 goes with a section chosen by name, and the name matches though its capitals differ
       from the file's. */
    expect(in != NULL &&
               conf_fetch_stream(in, path, "country_code", &code, PARAM_STRING, CONF_SECTIONED, 0,
                                 "tokyo desk") == 0 &&
               strcmp(code, "81") == 0,
           "conf_fetch_stream");
    if (in != NULL) {
        fclose(in);
    }
    free(code);
    code = NULL;
    expect(conf_fetch_buffer(file_text, strlen(file_text), NULL, "area_code", &code, PARAM_STRING,
                             CONF_SECTIONED, 1, NULL) == 0 &&
               strcmp(code, "510") == 0,
           "conf_fetch_buffer");
    free(code);

    if (failures != 0) {
        return 1;
    }
    printf("consumer: ok\n");
    return 0;
}
