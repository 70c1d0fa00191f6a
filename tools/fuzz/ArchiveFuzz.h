#pragma once

// Damaged and hostile factory preset archives against the unpack the
// first-start window runs; 0 when no fault was found.
int runArchiveFuzz (long iterations, unsigned seed);
