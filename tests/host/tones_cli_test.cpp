// trovanel tones: usage, errors, exit codes and its files.
#include "sound_test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

// A run that never started, or did not end by a normal exit, keeps exit_code at -1, which equals
// none of the codes 0, 2 and 3 the tests expect. So such a run fails a test instead of passing for
// a refusal.
struct ProgramRun {
    int exit_code = -1;
    std::string output;
};

// Runs trovanel tones with arguments (already quoted for the shell), both
// output streams together.
ProgramRun run_tones(const std::string &arguments) {
    // popen hands over standard output alone, so 2>&1 is needed for the error texts to reach the
    // tests too. The single quotes keep a program path with spaces in one piece.
    const std::string command = std::string("'") + TROVANEL_HOST + "' tones " + arguments + " 2>&1";
    ProgramRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    size_t n;
    // fread may deliver less than the buffer holds, so reading goes on until it returns 0. The
    // count n is passed to append because the buffer has no terminator.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code itself, so WEXITSTATUS has to take the code
    // out, and it has a meaning only after WIFEXITED.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Makes a path one shell word, spaces included. The path itself must hold no single quote, which
// would end the word early.
std::string quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

TEST(TonesProgram, Help) {
    for (const char *option : {"--help", "-h"}) {
        const ProgramRun run = run_tones(option);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.output.find("Usage: trovanel tones [OPTIONS] DIR"), std::string::npos)
            << run.output;
        for (const char *named :
             {"--ms N=80", "--silence N=80", "--ramp N=5", "--low L=0.4", "--high H=0.5"}) {
            EXPECT_NE(run.output.find(named), std::string::npos) << named;
        }
    }
}

TEST(TonesProgram, WrongUsageExitsWithTwo) {
    const fs::path folder = sound_test::scratch_folder();
    // The first case leaves out DIR altogether. The inner quotes of ' 5' are for the shell, so the
    // program receives the blank as part of the number. The two numeric ramp cases lie just past
    // half the tone: 41 of the default 80 ms, and 6 of 10 ms.
    const char *cases[] = {"",
                           "--ms",
                           "DIR --ms 0",
                           "DIR --ms abc",
                           "DIR --ms -5",
                           "DIR --ms +5",
                           "DIR --ms ' 5'",
                           "DIR --ms 0x50",
                           "DIR --ms 99999999999999999999",
                           "DIR --ms 60001",
                           "DIR --bogus",
                           "DIR OTHER",
                           "DIR --low 0.7",
                           "DIR --high x",
                           "DIR --silence",
                           "DIR --silence 60001",
                           "DIR --silence -1",
                           "DIR --ramp 41",
                           "DIR --ms 10 --ramp 6",
                           "DIR --ramp x"};
    for (const char *arguments : cases) {
        const ProgramRun run = run_tones(arguments);
        EXPECT_EQ(run.exit_code, 2) << arguments << ": " << run.output;
        // With a start position of 0, rfind can match at the very beginning only, so this is a
        // prefix test.
        EXPECT_EQ(run.output.rfind("trovanel: ", 0), 0u) << arguments << ": " << run.output;
    }
    // DIR is relative to the working folder of the test. It must not exist afterwards: arguments
    // are checked before the folder is created.
    EXPECT_FALSE(fs::exists("DIR"));
}

TEST(TonesProgram, FolderThatCannotBeWrittenExitsWithThree) {
    const fs::path folder = sound_test::scratch_folder();
    // A regular file in the middle of the path makes creating the folder fail for every user, root
    // included, which a test built on permissions would not.
    sound_test::write_text(folder / "file", "a file, not a folder");
    const ProgramRun run = run_tones(quoted(folder / "file" / "wav"));
    EXPECT_EQ(run.exit_code, 3) << run.output;
    EXPECT_NE(run.output.find("trovanel: cannot create"), std::string::npos) << run.output;
}

TEST(TonesProgram, WritesTheFilesTheLibraryWrites) {
    const fs::path folder = sound_test::scratch_folder();
    // Each value differs from the default the help names, so an option that was read but not used
    // would change the bytes.
    const char *arguments = " --ms 65 --silence 70 --ramp 3 --low 0.3 --high 0.4";
    const ProgramRun run = run_tones(quoted(folder / "wav") + arguments);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "wrote the twelve tone files into " + (folder / "wav").string() + "\n");
    ToneOptions options;
    options.ms = 65;
    options.silence_ms = 70;
    options.ramp_ms = 3;
    options.low_level = 0.3;
    options.high_level = 0.4;
    fs::create_directories(folder / "library");
    std::string error;
    ASSERT_TRUE(write_dtmf_tone_files((folder / "library").string(), options, error));
    for (const char *symbol = dtmf_symbols; *symbol != '\0'; ++symbol) {
        const std::string name = dtmf_file_name(*symbol);
        const std::vector<char> bytes = sound_test::read_bytes(folder / "wav" / name);
        // 44 bytes of WAV header, then 2 bytes a sample at 8 samples a millisecond: 65 ms give 520
        // samples and 70 ms of silence 560, so a file has 44 + 2160 = 2204 bytes.
        EXPECT_EQ(bytes.size(), 44u + 2u * (520u + 560u)) << name;
        EXPECT_EQ(bytes, sound_test::read_bytes(folder / "library" / name)) << name;
    }
    // Counts are decimal however many zeros lead them (not octal).
    ASSERT_EQ(run_tones(quoted(folder / "zeros") + " --ms 065 --silence 0070 --ramp 03 --low 0.3 "
                                                   "--high 0.4")
                  .exit_code,
              0);
    // Read as octal, 065 would be 53 ms and 0070 would be 56 ms, and the file would come out
    // shorter than the library's.
    EXPECT_EQ(sound_test::read_bytes(folder / "zeros" / "5.wav"),
              sound_test::read_bytes(folder / "library" / "5.wav"));
    // Again into the same folder: the files are replaced by the same bytes.
    ASSERT_EQ(run_tones(quoted(folder / "wav") + arguments).exit_code, 0);
    EXPECT_EQ(sound_test::read_bytes(folder / "wav" / "hash.wav"),
              sound_test::read_bytes(folder / "library" / "hash.wav"));
}

} // namespace
