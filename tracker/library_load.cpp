// Load hook of Pursek: the tracker keeps no process-wide state to set up yet.
