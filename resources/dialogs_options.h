/* dialogs_options.h - resource ids of the option, colour, command-panel and basis-point dialogs. */
#pragma once
