# The parameter groups: runs of consecutive parameters that the code treats as
# one (a preset kind's values, a padlock, a routing case), each as
# "name|first id|last id|what it is", both ends included. The generator checks
# that both ends exist and come in order, so a moved row cannot go unnoticed.
set(MORVANTA_PARAMETER_GROUPS
    "layerTemplate|audioOutputNumber|fx3Send|one layer's parameters: the template the editor shows, copied once per layer"
    "layerRouting|audioOutputNumber|midiChannel|where a layer's notes come from and its sound goes: host state, no preset"
    "layerSettings|enabled|fx3Send|a layer's share of the global preset, held by its layer padlock"
    "namedTimbre|timbrePresetName|volume|a layer's sound with its preset name"
    "timbre|polyphonyVoices|volume|the values a timbre preset stores"
    "namedArpeggiator|arpePresetName|arpeTieStep16|the arpeggiator with its preset name, held by its padlock"
    "arpeggiator|arpeMode|arpeTieStep16|the values an arpeggiator preset stores"
    "arpeGateSteps|arpeGateStep1|arpeGateStep16|the pattern's sixteen gate switches"
    "arpeTieSteps|arpeTieStep1|arpeTieStep16|the pattern's sixteen tie switches"
    "vowels|vowel1|vowel5|the vowel filter's five vowel slots"
    "layerInserts|chorusSpeed|tremoloStereoSpread|the eight inserts' settings, one insert after another"
    "chorusInsert|chorusSpeed|chorusDryWet|the settings the chorus insert takes"
    "flangerInsert|flangerDepth|flangerFx|the settings the flanger insert takes"
    "stringEnsembleInsert|stringEnsembleMode|stringEnsembleColor|the settings the string ensemble insert takes"
    "phaserInsert|phaserSpeed|phaserFeedback|the settings the phaser insert takes"
    "vowelFilterInsert|vowelResonance|vowelPosition|the settings the vowel filter insert takes (its vowels and vocal type come as indices)"
    "distortionInsert|distortionDynamics|distortionShape|the settings the distortion insert takes"
    "decimatorInsert|decimatorPreamp|decimatorQuantize|the settings the decimator insert takes"
    "tremoloInsert|tremoloRate|tremoloStereoSpread|the settings the tremolo insert takes"
    "sendEffects|fx1Paning|fx3Stereo|the three send effects and their return strips: the global preset's share"
    "returnStrips|fx1Paning|fx3EqHi|the three return strips, one after another"
    "reverb|fx1EarlySize|fx1LateFeedback|the values a reverb preset stores"
    "delay|fx2StereoSpread|fx2DelayTimeJoinChannels|the values a delay preset stores"
    "chorus|fx3State|fx3Stereo|the third send effect, which has no preset kind of its own"
    "effectOutputs|fx1AudioOutputNumber|fx3AudioOutputNumber|the output pair of each send effect"
    "settings|defaultSoundQuality|defaultFx3AudioOutputNumber|the user's defaults, kept in the settings file"
    "defaultLayerMidiChannels|defaultLayer1MidiChannel|defaultLayer8MidiChannel|a new instance's Midi Channel per layer"
    "defaultLayerOutputs|defaultLayer1AudioOutputNumber|defaultLayer8AudioOutputNumber|a new instance's Audio Output Number per layer"
    "defaultEffectOutputs|defaultFx1AudioOutputNumber|defaultFx3AudioOutputNumber|a new instance's output pair per send effect"
)

# Where each parameter's changes go, declared once for every index of the
# parameter table, as runs "first id|last id|route|saved in|modified flag|also":
# - route: engine (a value of the engine's: a layer's through its matrix, or a
#   global), processor (a part of the processor's own: note input, routing,
#   curves, the layer switches), arpeggiator (one setter of the layer's
#   arpeggiator) or none (nothing beyond telling the host);
# - saved in: the preset kind or other store that keeps the value: global,
#   layer (a layer's share of the global preset), timbre, arpeggiator,
#   reverb, delay, hostState (the host state beside the global preset),
#   settings (the settings file) or none;
# - modified flag: the preset kind whose modified flag a change raises, or none;
# - also: what the processor does on the changing thread besides: selectLayer,
#   learnZone (instead of any route), prefault (memory an effect switched on
#   needs), or none.
# The generator refuses an index that no run, or two runs, name.
set(MORVANTA_PARAMETER_DESTINATIONS
    "masterVolume|masterVolume|engine|global|global|none"
    "arpeggioSyncMode|arpeggioSyncMode|processor|global|global|none"
    "presetName|presetName|none|hostState|global|none"
    "audioOutputNumber|midiChannel|processor|hostState|none|none"
    "enabled|zoneEnd|processor|layer|layer|none"
    "timbrePresetName|timbrePresetName|none|timbre|timbre|none"
    "polyphonyVoices|polyphonyVoices|processor|timbre|timbre|none"
    "polyphonyMonoMode|portamentoMode|engine|timbre|timbre|none"
    "unisonoVoices|unisonoVoices|processor|timbre|timbre|none"
    "unisonoTuneSpread|vowelPosition|engine|timbre|timbre|none"
    "vowel1|vowelVocalType|processor|timbre|timbre|none"
    "distortionDynamics|filterType|engine|timbre|timbre|none"
    "filterMode|filterMode|processor|timbre|timbre|none"
    "vcfFrequency|lfo2NoteRate|engine|timbre|timbre|none"
    "velocityDynamicsCurve|polyphonyMode|processor|timbre|timbre|none"
    "arpePresetName|arpePresetName|none|arpeggiator|arpeggiator|none"
    "arpeMode|arpeTieStep16|arpeggiator|arpeggiator|arpeggiator|none"
    "fineTune|volume|engine|timbre|timbre|none"
    "mute|fx3Send|engine|layer|layer|none"
    "fx1Paning|fx3EqHi|engine|global|global|none"
    "fx1PresetName|fx1PresetName|none|global|reverb|none"
    "fx1State|fx1State|engine|global|global|prefault"
    "fx1EarlySize|fx1LateFeedback|engine|reverb|reverb|none"
    "fx2PresetName|fx2PresetName|none|global|delay|none"
    "fx2State|fx2State|engine|global|global|prefault"
    "fx2StereoSpread|fx2DelayTimeJoinChannels|engine|delay|delay|none"
    "fx3State|fx3State|engine|global|global|prefault"
    "fx3Offset|fx3Stereo|engine|global|global|none"
    "fx1AudioOutputNumber|retriggerMode|processor|hostState|none|none"
    "selectedLayer|selectedLayer|engine|none|none|selectLayer"
    "testSound|testSound|engine|none|none|none"
    "pitchBend|modWheel|processor|none|none|none"
    "voiceVolume|voiceVolume|none|none|none|none"
    "zoneLearn|zoneLearn|none|none|none|learnZone"
    "defaultSoundQuality|defaultFx3AudioOutputNumber|none|settings|none|none"
)

# morvanta_identifier_of(<label> <variable>)
# The name a generated header gives a table's entry: "FX 1 Early Size" becomes
# fx1EarlySize, "VCF ENV1" vcfEnv1.
function(morvanta_identifier_of label variable)
    string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words "${label}")
    set(id "")
    foreach(word ${words})
        string(TOLOWER "${word}" lower)
        if(id STREQUAL "")
            set(id "${lower}")
        else()
            string(SUBSTRING "${lower}" 0 1 first)
            string(SUBSTRING "${lower}" 1 -1 rest)
            string(TOUPPER "${first}" first)
            set(id "${id}${first}${rest}")
        endif()
    endforeach()
    set(${variable} "${id}" PARENT_SCOPE)
endfunction()

# morvanta_read_named_rows(<xml> <element> <attribute> <what> <body>)
# Reads each <element name="..." <attribute>="N"> row of a table into enum
# lines in <body> and sets <attribute>_of_<identifier> to N in the caller, so
# both generators below name rows alike and refuse two rows of one name. A
# macro, so those variables land in the calling function's scope.
macro(morvanta_read_named_rows xml element attribute what body)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${xml}")
    file(STRINGS "${xml}" _rows REGEX "<${element} ")
    set(${body} "")
    foreach(_row ${_rows})
        if(NOT _row MATCHES "name=\"([^\"]+)\"[^>]* ${attribute}=\"([0-9]+)\"")
            message(FATAL_ERROR "${what}: unreadable line ${_row}")
        endif()
        set(_label "${CMAKE_MATCH_1}")
        set(_value "${CMAKE_MATCH_2}")
        morvanta_identifier_of("${_label}" _id)
        if(DEFINED ${attribute}_of_${_id})
            message(FATAL_ERROR "${what}: ${_label} and an earlier row share the name ${_id}")
        endif()
        set(${attribute}_of_${_id} "${_value}")
        string(APPEND ${body} "    ${_id} = ${_value}, // ${_label}\n")
    endforeach()
endmacro()

# morvanta_parameter_destinations(<body>)
# The table of destinations by index, one line each, from the runs above, in
# the scope of morvanta_generate_parameter_ids (index_of_* and the labels);
# sets num_destinations in the caller. An index without a destination, or
# with two, stops the build.
macro(morvanta_parameter_destinations body)
    set(_routes none engine processor arpeggiator)
    set(_kinds none global layer timbre arpeggiator reverb delay hostState settings)
    set(_flags none global layer timbre arpeggiator reverb delay)
    set(_alsos none selectLayer learnZone prefault)
    foreach(_entry ${MORVANTA_PARAMETER_DESTINATIONS})
        string(REPLACE "|" ";" _parts "${_entry}")
        list(LENGTH _parts _count)
        if(NOT _count EQUAL 6)
            message(FATAL_ERROR "parameter destination ${_entry}: six columns expected")
        endif()
        list(GET _parts 0 _first)
        list(GET _parts 1 _last)
        list(GET _parts 2 _route)
        list(GET _parts 3 _kind)
        list(GET _parts 4 _flag)
        list(GET _parts 5 _also)
        if(NOT DEFINED index_of_${_first} OR NOT DEFINED index_of_${_last})
            message(FATAL_ERROR "parameter destination ${_entry}: ${_first} or ${_last} is not in the parameter table")
        endif()
        if(NOT _route IN_LIST _routes OR NOT _kind IN_LIST _kinds OR NOT _flag IN_LIST _flags OR NOT _also IN_LIST _alsos)
            message(FATAL_ERROR "parameter destination ${_entry}: unknown route, store, flag or side effect")
        endif()
        foreach(_i RANGE ${index_of_${_first}} ${index_of_${_last}})
            if(DEFINED _destination_${_i})
                message(FATAL_ERROR "parameter ${_i} has two destinations: ${_destination_${_i}} and ${_entry}")
            endif()
            set(_destination_${_i} "${_entry}")
            set(_line_${_i} "    { Route::${_route}, Kind::${_kind}, Kind::${_flag}, Also::${_also} }, // ${_i}\n")
        endforeach()
    endforeach()
    set(${body} "")
    set(num_destinations 0)
    foreach(_row ${_rows})
        string(REGEX MATCH "name=\"([^\"]+)\"[^>]* index=\"([0-9]+)\"" _match "${_row}")
        set(_i "${CMAKE_MATCH_2}")
        if(NOT DEFINED _destination_${_i})
            message(FATAL_ERROR "parameter ${_i} (${CMAKE_MATCH_1}) has no destination in MORVANTA_PARAMETER_DESTINATIONS")
        endif()
        if(NOT _i EQUAL num_destinations)
            message(FATAL_ERROR "parameter ${_i} (${CMAKE_MATCH_1}): the table's indices run 0, 1, 2... without a gap")
        endif()
        string(APPEND ${body} "${_line_${_i}}")
        math(EXPR num_destinations "${num_destinations} + 1")
    endforeach()
endmacro()

# morvanta_generate_parameter_ids(<xml> <header>)
# Writes an enum of the parameter table's names (resources/parameters.xml) and
# the groups above at configure time; the table is a configure dependency, so
# editing it re-runs this.
function(morvanta_generate_parameter_ids xml header)
    morvanta_read_named_rows("${xml}" param index "parameter table" body)

    set(groups "")
    foreach(entry ${MORVANTA_PARAMETER_GROUPS})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 first)
        list(GET parts 2 last)
        list(GET parts 3 meaning)
        if(NOT DEFINED index_of_${first} OR NOT DEFINED index_of_${last})
            message(FATAL_ERROR "parameter group ${name}: ${first} or ${last} is not in the parameter table")
        endif()
        if(index_of_${first} GREATER index_of_${last})
            message(FATAL_ERROR "parameter group ${name}: ${first} comes after ${last}")
        endif()
        string(APPEND groups "// ${index_of_${first}}..${index_of_${last}}: ${meaning}\n"
                             "constexpr ParameterGroup ${name} { ParameterId::${first}, ParameterId::${last} };\n")
    endforeach()

    morvanta_parameter_destinations(destinations)

    set(text "#pragma once

// Generated by the build from resources/parameters.xml and the groups and
// destinations of cmake/MorvantaParameterIds.cmake; do not edit.
// Layer parameters (3..191) are the layer-local indices.
#include <cstdint>

namespace ParameterId
{
enum : int32_t
{
${body}};
} // namespace ParameterId

// A run of consecutive parameter indices, first..last with both ends included.
struct ParameterGroup
{
    int32_t first, last;

    constexpr bool contains (int32_t index) const noexcept { return index >= first && index <= last; }
    constexpr int32_t size() const noexcept { return last - first + 1; }
    constexpr int32_t end() const noexcept { return last + 1; } // one past the last, for half-open ranges
};

namespace ParameterGroups
{
${groups}
// 300000..300011: the debug parameters (\"Debug Parameter 0\" .. \"Debug Parameter 11\"),
// which only a processor in debug mode adds; this plug-in never runs in it.
constexpr ParameterGroup debugParameters { 300000, 300011 };
} // namespace ParameterGroups

// Where each index's changes go (cmake/MorvantaParameterIds.cmake explains the columns).
namespace ParameterDestinations
{
enum class Route : uint8_t
{
    none,
    engine,
    processor,
    arpeggiator
};
// A preset kind or another store; a modified flag names one of the kinds.
enum class Kind : uint8_t
{
    none,
    global,
    layer,
    timbre,
    arpeggiator,
    reverb,
    delay,
    hostState,
    settings
};
enum class Also : uint8_t
{
    none,
    selectLayer,
    learnZone,
    prefault
};
struct Destination
{
    Route route;
    Kind savedIn, flag;
    Also also;
};

constexpr int32_t numIndices = ${num_destinations};
constexpr Destination table[numIndices] = {
${destinations}};

// The destination of a global or of a layer's local; none outside the table.
constexpr Destination of (int32_t index) noexcept
{
    return index >= 0 && index < numIndices ? table[index] : Destination { Route::none, Kind::none, Kind::none, Also::none };
}
} // namespace ParameterDestinations
")
    file(CONFIGURE OUTPUT "${header}" CONTENT "${text}" @ONLY)
endfunction()

# morvanta_generate_event_ids(<xml> <header>)
# Writes an enum of the GUI events' names (resources/events.xml) at configure
# time, as the parameter ids above: "Select Layer 1" becomes selectLayer1.
function(morvanta_generate_event_ids xml header)
    morvanta_read_named_rows("${xml}" event uid "events table" body)

    set(text "#pragma once

// Generated by the build from resources/events.xml; do not edit. The editor's
// built-in commands that follow these are EventsMap::BuiltInCommand.
#include <cstdint>

namespace EventId
{
enum : int32_t
{
${body}};

// The debug events 10000..10011 (\"Debug Event 0\" .. \"Debug Event 11\"), which
// only a processor in debug mode adds; this plug-in never runs in it.
constexpr int32_t firstDebugEvent = 10000;
} // namespace EventId
")
    file(CONFIGURE OUTPUT "${header}" CONTENT "${text}" @ONLY)
endfunction()
