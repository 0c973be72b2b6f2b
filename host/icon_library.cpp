// The host's icon library.
