/*
 * Starts the program: the framework's entry point creates and runs TheApp.
 */
#include "app/TheApp.h"

START_JUCE_APPLICATION (TheApp)
