// The seven benchmarks; each adds its rows to the table.
#pragma once

#include "Measure.h"

#include <vector>

struct Settings {
    int clicks = 200;      // send and reply samples, each for ours and for the reference
    int idleSeconds = 10;  // idle cost
    int floodSeconds = 10; // flood: half printable, half random bytes
    int startups = 15;     // start-up runs of each program
    int deaths = 20;       // tool deaths of each kind, for the stop that follows
    int retries = 100;     // ticks of tries again of a stop on a stalled line, at each speed
};

void SendLatency(const Settings& settings, std::vector<Row>& rows);
void ReplyLatency(const Settings& settings, std::vector<Row>& rows);
void IdleCost(const Settings& settings, const char* self, std::vector<Row>& rows);
void FloodLoad(const Settings& settings, std::vector<Row>& rows);
void StartUp(const Settings& settings, const char* self, std::vector<Row>& rows);
void KeeperStop(const Settings& settings, std::vector<Row>& rows);
void StalledLine(const Settings& settings, std::vector<Row>& rows);

// The idle process measured by IdleCost: "shell" (the window, port open) or "empty".
int IdleChild(const char* kind, int seconds);
