// Strict reading of configuration values. A value is the text of an entry without a ";" comment
// and the white space around it; anything that is not wholly a value of the wanted kind is a bad
// value, which the caller reports, instead of a quiet 0.
#ifndef NCLOADER_VALUES_H
#define NCLOADER_VALUES_H

// A finite decimal number: optional sign, digits with an optional point, optional exponent
// ("500", "-0.25", "1e3", ".5"). Not "nan", "inf", hexadecimal, units or an empty text.
bool ParseNumber(const char *text, double *out);

// A number as above with an integral value that an int holds ("16", "16.00000000", "1e2").
bool ParseInteger(const char *text, int *out);

// An integer (0 false, any other true) or true/false, yes/no, on/off in any letter case.
bool ParseBool(const char *text, bool *out);

#endif  // NCLOADER_VALUES_H
