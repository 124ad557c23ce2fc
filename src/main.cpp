/*
 * Hands the command line to the application and returns its result as the exit status.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { return sarvelin::app::run(argc, argv); }
