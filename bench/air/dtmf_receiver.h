// A DTMF receiver judged by the limits a telephone's receiver is built to:
// both tones present at nearly their frequencies, within the twist, for a
// minimum time, with breaks too short to be a pause bridged and a pause
// before a repeated digit. It is the second judge of a dial beside
// multimon-ng, so that no result rests on one decoder's habits.
#ifndef TROVANEL_BENCH_AIR_DTMF_RECEIVER_H
#define TROVANEL_BENCH_AIR_DTMF_RECEIVER_H

#include <string>
#include <vector>

struct ReceiverLimits {
    // Goertzel block length and the step between blocks. The block must be
    // long enough to tell 697 Hz from 770 Hz; the step sets the time
    // resolution of every limit below.
    double block_ms = 13.25;
    double step_ms = 5.0;
    // Each tone's peak level, in dB of full scale, at least this.
    double min_level_db = -40.0;
    // High tone louder than the low one by at most this (normal twist),
    // or quieter by at most reverse_twist_db.
    double normal_twist_db = 8.0;
    double reverse_twist_db = 4.0;
    // Each tone at least this much stronger than the others of its group.
    double group_margin_db = 6.0;
    // The two tones at least this share of the block's power.
    double min_tone_share = 0.5;
    // A tone more than this fraction off its nominal frequency is not it
    // (receivers accept 1.5 % and reject 3.5 %).
    double max_deviation = 0.025;
    // A tone counts from this length; breaks up to bridge_ms do not end
    // it; the same digit again needs a pause of min_pause_ms first.
    double min_tone_ms = 35.0;
    double bridge_ms = 10.0;
    double min_pause_ms = 30.0;
};

// One digit heard: its symbol ('0'-'9', '*', '#', 'A'-'D') and when its
// tone began and ended, in ms from the start.
struct ReceivedDigit {
    char symbol = 0;
    double start_ms = 0;
    double end_ms = 0;
};

// The digits heard in mono samples (full scale 1.0) at a sample rate.
std::vector<ReceivedDigit> receive_dtmf(const std::vector<float> &samples, int sample_rate,
                                        const ReceiverLimits &limits = {});

// Their symbols in order.
std::string received_symbols(const std::vector<ReceivedDigit> &digits);

// The samples of a WAV file (any format libsndfile reads; the first
// channel) and its rate; false with why in error.
bool read_wav_samples(const std::string &path, std::vector<float> &samples, int &sample_rate,
                      std::string &error);

#endif
