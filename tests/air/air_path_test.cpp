// Dials recorded with the tone player (air_record), sent through the
// modelled path from the speaker to a telephone (air_path.sh), and judged by
// both receivers: the one built to a telephone's limits and multimon-ng.
#include "dtmf_receiver.h"
#include "sound_test_support.h"
#include "tone_generator.h"

#include "../support/shell_run.h"

#include <string>

namespace {

namespace fs = std::filesystem;
using shell_run::shell_quoted;

class AirPath : public testing::Test {
  protected:
    void SetUp() override { folder = sound_test::scratch_folder(); }

    // The tone files of options in a folder of their own.
    fs::path tones(const ToneOptions &options, const std::string &name) {
        const fs::path path = folder / name;
        fs::create_directories(path);
        std::string error;
        EXPECT_TRUE(write_dtmf_tone_files(path.string(), options, error)) << error;
        return path;
    }

    fs::path record(const fs::path &tone_folder, unsigned delay, const std::string &dial,
                    const std::string &name) {
        const fs::path out = folder / (name + ".wav");
        const shell_run::Outcome outcome = shell_run::run(
            shell_quoted(TROVANEL_AIR_RECORD) + " --tones " + shell_quoted(tone_folder.string()) +
            " --delay " + std::to_string(delay) + " " + shell_quoted(out.string()) + " '" + dial +
            "' 2>&1");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return out;
    }

    // The dial as the telephone gets it. The noise is the same every time
    // (sox -R); the tests share one copy in their working folder.
    fs::path through_air(const fs::path &in, const std::string &settings) {
        const fs::path out = in.parent_path() / (in.stem().string() + ".air.wav");
        const shell_run::Outcome outcome =
            shell_run::run("bash " + shell_quoted(TROVANEL_AIR_PATH) + " " + settings +
                           " --noise " + shell_quoted(fs::absolute("noise.wav").string()) + " " +
                           shell_quoted(in.string()) + " " + shell_quoted(out.string()) + " 2>&1");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return out;
    }

    static std::string own(const fs::path &recording) {
        std::vector<float> samples;
        int rate = 0;
        std::string error;
        EXPECT_TRUE(read_wav_samples(recording.string(), samples, rate, error)) << error;
        return received_symbols(receive_dtmf(samples, rate));
    }

    static std::string multimon(const fs::path &recording) {
        const shell_run::Decoded decoded =
            shell_run::decode_dtmf(TROVANEL_SOX, TROVANEL_MULTIMON, recording.string());
        EXPECT_EQ(decoded.decoding.status, 0) << decoded.decoding.output;
        return decoded.symbols;
    }

    fs::path folder;
};

// Repeated digits and symbols, played back to back.
const char repeated[] = "5105550107##**00";

TEST_F(AirPath, RepeatedDigitsWithoutToneDelayReachBothReceivers) {
    const fs::path dial = record(tones({}, "wav"), 0, repeated, "dial");
    EXPECT_EQ(own(dial), repeated);
    EXPECT_EQ(multimon(dial), repeated);
    const fs::path clean = through_air(dial, "");
    EXPECT_EQ(own(clean), repeated);
    EXPECT_EQ(multimon(clean), repeated);
}

TEST_F(AirPath, RepeatedDigitsWithoutToneDelayThroughNoiseAndASmallRoom) {
    const fs::path dial = record(tones({}, "wav"), 0, repeated, "dial");
    for (const char *seed : {"0", "1", "2"}) {
        const fs::path noisy =
            through_air(dial, std::string("--snr 10 --reverb small --seed ") + seed);
        EXPECT_EQ(own(noisy), repeated) << "seed " << seed;
    }
}

// What the silence in the files is for: files of tone alone, back to back,
// reach a receiver to the limits with every repeated digit merged.
TEST_F(AirPath, FilesWithoutSilenceMergeRepeatedDigits) {
    ToneOptions tone_only;
    tone_only.ms = 100;
    tone_only.silence_ms = 0;
    tone_only.ramp_ms = 0;
    const fs::path dial = record(tones(tone_only, "tone_only"), 0, repeated, "dial");
    EXPECT_EQ(own(through_air(dial, "")), "51050107#*0");
}

TEST_F(AirPath, OwnReceiverAgreesWithMultimonOnEverySymbol) {
    const fs::path wav = tones({}, "wav");
    for (const char *symbol = dtmf_symbols; *symbol != '\0'; ++symbol) {
        const std::string twice(2, *symbol);
        const std::string name = dtmf_file_name(*symbol);
        const fs::path dial = record(wav, 40, twice, name.substr(0, name.find('.')));
        const fs::path clean = through_air(dial, "");
        for (const fs::path &recording : {dial, clean}) {
            EXPECT_EQ(own(recording), twice) << recording;
            EXPECT_EQ(multimon(recording), twice) << recording;
        }
    }
}

} // namespace
