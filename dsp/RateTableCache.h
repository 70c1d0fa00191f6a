#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

// Tables that follow from the sample rate alone are made once per rate and
// process and kept until it unloads: every instance, layer and effect at that
// rate reads the same copy. Only rate changes come here, never the audio
// callback; the map's nodes never move, so a table once handed out stays put.
template <typename Tables>
class RateTableCache
{
public:
    // The tables for the rate (and variant, where the rate alone does not
    // decide them); build (tables) fills a new set the first time.
    template <typename Build>
    static const Tables& get (double sampleRate, int32_t variant, Build&& build)
    {
        static std::mutex lock;
        static std::map<std::pair<std::uint64_t, int32_t>, Tables> made;
        const std::lock_guard<std::mutex> hold (lock);
        auto [slot, isNew] = made.try_emplace ({ std::bit_cast<std::uint64_t> (sampleRate), variant });
        if (isNew)
            build (slot->second);
        return slot->second;
    }
};
