"""A local stand-in for the Kest online account service, for tests and the demo."""
