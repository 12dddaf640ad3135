// Waits the seconds its first argument gives (30 without one) and ends: a program that runs for a
// while under any name it is copied to.
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  std::this_thread::sleep_for(std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 30));
  return 0;
}
