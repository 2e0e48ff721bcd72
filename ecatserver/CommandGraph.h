// "graph": the bus topology of one master as an undirected graph in the DOT language of the Graphviz
// tools: a node per slave labelled with its position, its alias-relative address and its order
// number, an edge per port link labelled with the medium; optionally with the distributed-clock delays
// ("DC") or the receive error counters of each link's ports ("CRC").
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandGraph : public Command {
public:
    CommandGraph();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// No argument, or INFO ("DC" or "CRC", any case).  Every slave of the single selected master is
    /// read before anything is printed.
    void execute(const StringVector &args) override;
};
