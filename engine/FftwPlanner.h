#pragma once
// FFTW keeps its planner's state (plans, twiddle tables, wisdom) in globals: making or destroying a plan
// while another thread does the same corrupts it. The program's own plans and the framework's FFT objects,
// made on the message thread and on workers alike, all plan through that one planner, so the planner takes
// FFTW's own lock around every plan made and destroyed. It is installed while the program starts, before
// main and so before any thread can plan.

// Installs the lock, once; later calls do nothing. The spectrum analyser calls it before it plans, which also
// keeps this unit, and so its start-up installation, in every program that has an analyser.
void makeFftwPlannerThreadSafe () noexcept;
