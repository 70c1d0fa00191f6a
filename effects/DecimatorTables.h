#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

// The decimator's two large tables, immutable and shared by every instance:
// a Blackman-windowed sinc for reading the input at the hold instants, and
// the band-limited hold step that renders each new held value.
class DecimatorTables
{
public:
    static constexpr int32_t sincPointsPerCrossing = 16384;
    static constexpr int32_t sincTaps = 32;
    static constexpr int32_t sincSize = sincPointsPerCrossing * sincTaps; // 524288
    static constexpr int32_t stepPointsPerSample = 128;
    static constexpr int32_t stepSize = 4229;
    static constexpr int32_t stepIdlePosition = 4227;
    static constexpr int32_t stepLastRising = 134; // -1 up to here
    static constexpr int32_t stepFirstSettled = 4223; // 0 from here on

    // Waits for the tables if they are still being built.
    static const DecimatorTables& get();
    // Starts building them on a worker thread (once per process), so that an
    // instance loads without waiting for them; the first get() collects them.
    static void buildInBackground();

    std::vector<double> sincTable;
    // Band-limited unit step minus 1: -1 before the rise, 0 once settled.
    std::vector<double> holdStep;

private:
    DecimatorTables();
    static const std::shared_future<std::shared_ptr<const DecimatorTables>>& building();
    void buildSinc();
    void buildHoldStep();
};
