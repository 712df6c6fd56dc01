
## stack
stack_back_title = Retour
stack_cover_button = Afficher la couverture
stack_covers_title = Couvertures et feuilles
stack_detail_title = Détail au niveau { $depth }
stack_discard_body = Vos modifications seront perdues.
stack_discard_ok = Abandonner
stack_discard_title = Abandonner les modifications ?
stack_half_button = Afficher la demi-feuille
stack_item_title = Élément { $id }
stack_large_button = Afficher le grand titre
stack_large_title = Grand titre
stack_link_42 = Ouvrir l’élément 42
stack_locked_button = Ouvrir la page verrouillée
stack_locked_title = Page verrouillée
stack_locked_toggle = Bloquer le retour
stack_pages_title = Pages
stack_param_hint = Paramètre : { $hint }
stack_push = Empiler
stack_status_bar = Barre d’état affichée
stack_status_bar_none = Barre d’état masquée
stack_unsaved = Modifications non enregistrées
